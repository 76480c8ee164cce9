// OLE2 compound files: one stream out of the sectors, every chain checked.
#include <cstring>

#include "platform/bytes/byte_reader.h"
#include "platform/sheets/readers.h"

namespace sheets {

namespace {

constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kMaxSector = 0xFFFFFFFA;

// The little-endian number at `at` of these bytes; 0 when it is not all there.
uint16_t Le16At(const bytes::ByteReader& b, size_t at) { return b.At(at, 2).Le16(); }
uint32_t Le32At(const bytes::ByteReader& b, size_t at) { return b.At(at, 4).Le32(); }
bytes::ByteReader Over(const std::string& b) { return bytes::ByteReader(std::string_view(b)); }
bytes::ByteReader Missing() {
    bytes::ByteReader r;
    r.Fail();
    return r;
}

class CompoundFile {
public:
    explicit CompoundFile(std::string_view file) : file_(file) {}

    bool Open() {
        bytes::ByteReader header = file_.At(0, 512);
        const std::span<const uint8_t> magic = header.Bytes(8);
        if (!header.ok() || std::memcmp(magic.data(), kCompoundFileMagic, 8) != 0) return false;
        const uint16_t shift = Le16At(header, 0x1E);
        const uint16_t miniShift = Le16At(header, 0x20);
        if ((shift != 9 && shift != 12) || miniShift != 6) return false;
        sectorSize_ = size_t{1} << shift;
        miniSize_ = size_t{1} << miniShift;
        cutoff_ = Le32At(header, 0x38);
        const uint32_t fatSectors = Le32At(header, 0x2C);
        const size_t perSector = sectorSize_ / 4;
        // No more FAT sectors than the file has sectors.
        if (fatSectors > file_.size() / sectorSize_ + 1) return false;
        std::vector<uint32_t> fatList;
        bytes::ByteReader headerList = header.At(0x4C, 109 * 4);
        while (fatList.size() < fatSectors && !headerList.empty())
            fatList.push_back(headerList.Le32());
        uint32_t difat = Le32At(header, 0x44);
        size_t guard = 0;
        while (fatList.size() < fatSectors && difat <= kMaxSector) {
            if (++guard > fatSectors) return false;
            bytes::ByteReader sector = Sector(difat);
            if (!sector.ok()) return false;
            bytes::ByteReader list = sector.Sub(sectorSize_ - 4);
            while (fatList.size() < fatSectors && !list.empty()) fatList.push_back(list.Le32());
            difat = sector.Le32();  // the next DIFAT sector, in the last slot
        }
        if (fatList.size() < fatSectors) return false;
        fat_.reserve(fatList.size() * perSector);
        for (uint32_t s : fatList) {
            bytes::ByteReader sector = Sector(s);
            if (!sector.ok()) return false;
            while (!sector.empty()) fat_.push_back(sector.Le32());
        }
        // The directory.
        if (!Chain(Le32At(header, 0x30), UINT64_MAX, directory_) || directory_.size() < 128)
            return false;
        // The mini stream (the root entry's stream) and its FAT.
        std::string miniFatBytes;
        if (!Chain(Le32At(header, 0x3C), UINT64_MAX, miniFatBytes)) return false;
        for (bytes::ByteReader m = Over(miniFatBytes); m.Has(4);) miniFat_.push_back(m.Le32());
        const bytes::ByteReader root = Over(directory_).At(0, 128);
        const uint64_t rootSize = Le32At(root, 0x78);
        return Chain(Le32At(root, 0x74), rootSize, miniStream_) && miniStream_.size() >= rootSize;
    }

    // Whether the directory holds a stream of this name.
    bool HasStream(const std::u16string& name) const {
        bytes::ByteReader entry;
        return FindStreamEntry({name}, entry);
    }

    // The stream by name. With `inPlace`, a stream whose sectors follow one another in the file
    // is not copied: its offset in the file goes there instead (and `out` stays empty).
    uint64_t FoundSize() const { return foundSize_; }

    bool Stream(const std::vector<std::u16string>& names, uint64_t maxBytes, std::string& out,
                size_t* inPlace = nullptr) {
        bytes::ByteReader e;
        if (!FindStreamEntry(names, e)) return false;
        const uint64_t size = Le32At(e, 0x78);
        if (size > maxBytes) return false;
        foundSize_ = size;
        const uint32_t start = Le32At(e, 0x74);
        if (inPlace && size >= cutoff_ && Contiguous(start, size)) {
            *inPlace = static_cast<size_t>(SectorOffset(start));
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
        bytes::ByteReader e;
        if (!FindStreamEntry(names, e)) return false;
        const uint64_t size = Le32At(e, 0x78);
        if (size > maxBytes || size < cutoff_) return false;
        const uint64_t count = (size + sectorSize_ - 1) / sectorSize_;
        if (count > file_.size() / sectorSize_) return false;
        where = StreamSectors{size, sectorSize_, {}};
        where.offsets.reserve(static_cast<size_t>(count));
        uint32_t sector = Le32At(e, 0x74);
        while (where.offsets.size() < count) {
            if (sector >= fat_.size() || !Sector(sector).ok()) return false;
            where.offsets.push_back(SectorOffset(sector));
            sector = fat_[sector];
        }
        return true;
    }

private:
    // The directory entry of the first of the names that is a stream of the file (the names are
    // tried in their order); false when none is.
    bool FindStreamEntry(const std::vector<std::u16string>& names, bytes::ByteReader& entry) const {
        for (const std::u16string& wanted : names) {
            for (bytes::ByteReader dir = Over(directory_); dir.Has(128);) {
                const bytes::ByteReader e = dir.Sub(128);
                if (e.At(0x42, 1).U8() != 2) continue;  // streams only
                const uint16_t nameBytes = Le16At(e, 0x40);
                if (nameBytes < 2 || nameBytes > 64) continue;
                std::u16string name;
                // The name's UTF-16 units, less the terminating zero.
                for (bytes::ByteReader n = e.At(0, nameBytes - 2u); n.Has(2);)
                    name += static_cast<char16_t>(n.Le16());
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
            if (sector >= fat_.size() || !Sector(sector).ok()) return false;
            const uint32_t next = fat_[sector];
            if (i + 1 < count && next != sector + 1) return false;
        }
        return true;
    }

    // Where a sector starts in the file (sector 0 follows the 512-byte header's sector).
    uint64_t SectorOffset(uint32_t sector) const {
        return (static_cast<uint64_t>(sector) + 1) * sectorSize_;
    }
    // The bytes of a sector; a failed reader when it lies outside the file.
    bytes::ByteReader Sector(uint32_t sector) const {
        if (sector > kMaxSector) return Missing();
        const uint64_t at = SectorOffset(sector);
        return at > file_.size() ? Missing() : file_.At(static_cast<size_t>(at), sectorSize_);
    }

    // The sectors of a chain, up to `size` bytes; false when the chain loops or leaves the file.
    bool Chain(uint32_t sector, uint64_t size, std::string& out) {
        out.clear();
        if (size <= file_.size()) out.reserve(static_cast<size_t>(size) + sectorSize_);
        size_t steps = 0;
        while (sector != kEndOfChain && out.size() < size) {
            if (sector >= fat_.size() || ++steps > file_.size() / sectorSize_) return false;
            const std::span<const uint8_t> bytes = Sector(sector).Span();
            if (bytes.empty()) return false;
            out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            sector = fat_[sector];
        }
        return true;
    }

    bool MiniChain(uint32_t sector, uint64_t size, std::string& out) {
        out.clear();
        if (size <= miniStream_.size()) out.reserve(static_cast<size_t>(size) + miniSize_);
        const bytes::ByteReader mini = Over(miniStream_);
        size_t steps = 0;
        while (sector != kEndOfChain && out.size() < size) {
            if (sector >= miniFat_.size() || ++steps > miniStream_.size() / miniSize_) return false;
            const uint64_t at = static_cast<uint64_t>(sector) * miniSize_;
            const std::span<const uint8_t> bytes =
                at > mini.size() ? std::span<const uint8_t>()
                                 : mini.At(static_cast<size_t>(at), miniSize_).Span();
            if (bytes.empty()) return false;
            out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            sector = miniFat_[sector];
        }
        return true;
    }

    bytes::ByteReader file_;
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

bool CompoundFileHasStream(std::string_view file, const std::u16string& name) {
    CompoundFile cf(file);
    return cf.Open() && cf.HasStream(name);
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
