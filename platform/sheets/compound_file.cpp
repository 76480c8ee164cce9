// OLE2 compound files: one stream out of the sectors, every chain checked.
#include <cstring>

#include "platform/sheets/readers.h"

namespace sheets {

namespace {

constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kMaxSector = 0xFFFFFFFA;

uint16_t U16(std::string_view b, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1])
                                                                   << 8);
}
uint32_t U32(std::string_view b, size_t at) {
    return static_cast<uint32_t>(U16(b, at)) | static_cast<uint32_t>(U16(b, at + 2)) << 16;
}

class CompoundFile {
public:
    explicit CompoundFile(std::string_view file) : file_(file) {}

    bool Open() {
        if (file_.size() < 512 || std::memcmp(file_.data(), kCompoundFileMagic, 8) != 0)
            return false;
        const uint16_t shift = U16(file_, 0x1E);
        const uint16_t miniShift = U16(file_, 0x20);
        if ((shift != 9 && shift != 12) || miniShift != 6) return false;
        sectorSize_ = size_t{1} << shift;
        miniSize_ = size_t{1} << miniShift;
        cutoff_ = U32(file_, 0x38);
        const uint32_t fatSectors = U32(file_, 0x2C);
        const size_t perSector = sectorSize_ / 4;
        // No more FAT sectors than the file has sectors.
        if (fatSectors > file_.size() / sectorSize_ + 1) return false;
        std::vector<uint32_t> fatList;
        for (size_t i = 0; i < 109 && fatList.size() < fatSectors; ++i) {
            fatList.push_back(U32(file_, 0x4C + i * 4));
        }
        uint32_t difat = U32(file_, 0x44);
        size_t guard = 0;
        while (fatList.size() < fatSectors && difat <= kMaxSector) {
            if (++guard > fatSectors) return false;
            const size_t at = Offset(difat);
            if (at == 0) return false;
            for (size_t i = 0; i + 1 < perSector && fatList.size() < fatSectors; ++i) {
                fatList.push_back(U32(file_, at + i * 4));
            }
            difat = U32(file_, at + (perSector - 1) * 4);
        }
        if (fatList.size() < fatSectors) return false;
        fat_.reserve(fatList.size() * perSector);
        for (uint32_t s : fatList) {
            const size_t at = Offset(s);
            if (at == 0) return false;
            for (size_t i = 0; i < perSector; ++i) fat_.push_back(U32(file_, at + i * 4));
        }
        // The directory.
        if (!Chain(U32(file_, 0x30), UINT64_MAX, directory_) || directory_.size() < 128)
            return false;
        // The mini stream (the root entry's stream) and its FAT.
        std::string miniFatBytes;
        if (!Chain(U32(file_, 0x3C), UINT64_MAX, miniFatBytes)) return false;
        for (size_t i = 0; i + 4 <= miniFatBytes.size(); i += 4)
            miniFat_.push_back(U32(miniFatBytes, i));
        const uint64_t rootSize = U32(directory_, 0x78);
        return Chain(U32(directory_, 0x74), rootSize, miniStream_) &&
               miniStream_.size() >= rootSize;
    }

    // The stream by name. With `inPlace`, a stream whose sectors follow one another in the file
    // is not copied: its offset in the file goes there instead (and `out` stays empty).
    uint64_t FoundSize() const { return foundSize_; }

    bool Stream(const std::vector<std::u16string>& names, uint64_t maxBytes, std::string& out,
                size_t* inPlace = nullptr) {
        size_t e = 0;
        if (!FindStreamEntry(names, e)) return false;
        const uint64_t size = U32(directory_, e + 0x78);
        if (size > maxBytes) return false;
        foundSize_ = size;
        const uint32_t start = U32(directory_, e + 0x74);
        if (inPlace && size >= cutoff_ && Contiguous(start, size)) {
            *inPlace = Offset(start);
            return true;
        }
        if (size < cutoff_) {
            if (!MiniChain(start, size, out)) return false;
        } else if (!Chain(start, size, out)) {
            return false;
        }
        if (out.size() < size) return false;
        out.resize(size);
        return true;
    }

    // The file offsets of the sectors of a stream in regular sectors, in stream order. False when
    // the stream is missing, lies in the mini stream, is larger than maxBytes or its chain is
    // malformed or shorter than its size.
    bool Locate(const std::vector<std::u16string>& names, uint64_t maxBytes, StreamSectors& where) {
        size_t e = 0;
        if (!FindStreamEntry(names, e)) return false;
        const uint64_t size = U32(directory_, e + 0x78);
        if (size > maxBytes || size < cutoff_) return false;
        const uint64_t count = (size + sectorSize_ - 1) / sectorSize_;
        if (count > file_.size() / sectorSize_) return false;
        where = StreamSectors{size, sectorSize_, {}};
        where.offsets.reserve(static_cast<size_t>(count));
        uint32_t sector = U32(directory_, e + 0x74);
        while (where.offsets.size() < count) {
            if (sector >= fat_.size()) return false;
            const size_t at = Offset(sector);
            if (at == 0) return false;
            where.offsets.push_back(at);
            sector = fat_[sector];
        }
        return true;
    }

private:
    // The directory entry of the first of the names that is a stream of the file (the names are
    // tried in their order); false when none is.
    bool FindStreamEntry(const std::vector<std::u16string>& names, size_t& entry) const {
        for (const std::u16string& wanted : names) {
            for (size_t e = 0; e + 128 <= directory_.size(); e += 128) {
                if (directory_[e + 0x42] != 2) continue;  // streams only
                const uint16_t nameBytes = U16(directory_, e + 0x40);
                if (nameBytes < 2 || nameBytes > 64) continue;
                std::u16string name;
                for (size_t i = 0; i + 2 < nameBytes; i += 2) {
                    name += static_cast<char16_t>(U16(directory_, e + i));
                }
                if (name != wanted) continue;
                entry = e;
                return true;
            }
        }
        return false;
    }

    // True when the chain from `sector` holds `size` bytes in sectors that follow one another.
    bool Contiguous(uint32_t sector, uint64_t size) const {
        const uint64_t count = (size + sectorSize_ - 1) / sectorSize_;
        for (uint64_t i = 0; i < count; ++i, ++sector) {
            if (sector >= fat_.size() || Offset(sector) == 0) return false;
            const uint32_t next = fat_[sector];
            if (i + 1 < count && next != sector + 1) return false;
        }
        return true;
    }

    // File offset of a sector; 0 when it lies outside the file.
    size_t Offset(uint32_t sector) const {
        if (sector > kMaxSector) return 0;
        const uint64_t at = (static_cast<uint64_t>(sector) + 1) * sectorSize_;
        return at + sectorSize_ <= file_.size() ? static_cast<size_t>(at) : 0;
    }

    // The sectors of a chain, up to `size` bytes; false when the chain loops or leaves the file.
    bool Chain(uint32_t sector, uint64_t size, std::string& out) {
        out.clear();
        if (size <= file_.size()) out.reserve(static_cast<size_t>(size) + sectorSize_);
        size_t steps = 0;
        while (sector != kEndOfChain && out.size() < size) {
            if (sector >= fat_.size() || ++steps > file_.size() / sectorSize_) return false;
            const size_t at = Offset(sector);
            if (at == 0) return false;
            out.append(file_.substr(at, sectorSize_));
            sector = fat_[sector];
        }
        return true;
    }

    bool MiniChain(uint32_t sector, uint64_t size, std::string& out) {
        out.clear();
        if (size <= miniStream_.size()) out.reserve(static_cast<size_t>(size) + miniSize_);
        size_t steps = 0;
        while (sector != kEndOfChain && out.size() < size) {
            if (sector >= miniFat_.size() || ++steps > miniStream_.size() / miniSize_) return false;
            const uint64_t at = static_cast<uint64_t>(sector) * miniSize_;
            if (at + miniSize_ > miniStream_.size()) return false;
            out.append(miniStream_, static_cast<size_t>(at), miniSize_);
            sector = miniFat_[sector];
        }
        return true;
    }

    std::string_view file_;
    uint64_t foundSize_ = 0;
    size_t sectorSize_ = 512, miniSize_ = 64;
    uint32_t cutoff_ = 4096;
    std::vector<uint32_t> fat_, miniFat_;
    std::string directory_, miniStream_;
};

}  // namespace

bool LocateCompoundStream(std::string_view file, const std::vector<std::u16string>& names,
                          uint64_t maxBytes, StreamSectors& where) {
    CompoundFile cf(file);
    return cf.Open() && cf.Locate(names, maxBytes, where);
}

bool TakeCompoundStream(std::string& file, const std::vector<std::u16string>& names,
                        uint64_t maxBytes) {
    std::string stream;
    size_t offset = SIZE_MAX;
    uint64_t size = 0;
    {
        CompoundFile cf(file);
        if (!cf.Open() || !cf.Stream(names, maxBytes, stream, &offset)) return false;
        if (offset != SIZE_MAX) size = cf.FoundSize();
    }
    if (offset == SIZE_MAX) {
        file.swap(stream);
        return true;
    }
    // The stream already lies in one piece in the file: cut the file down to it.
    file.erase(0, offset);
    file.resize(static_cast<size_t>(size));
    return true;
}

}  // namespace sheets
