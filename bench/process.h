// A process the bench starts: the one way pelmaro-bench runs another program (or itself
// again), for measure.h's launcher and for the programs a bench keeps running beside its
// measurement (an X server, a clipboard owner, a camera pipeline whose CPU time is read from
// outside).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace bench {

// This bench's own executable, to start it again.
inline std::string SelfPath() {
    std::string path(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
    path.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return path;
}

// Everything from `fd` up to its end.
inline std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    return text;
}

// This process's environment changed by `changes`: "NAME=value" replaces or adds NAME,
// "NAME" alone removes it.
inline std::vector<std::string> ChangedEnvironment(const std::vector<std::string>& changes) {
    const auto nameOf = [](const std::string& s) { return s.substr(0, s.find('=')); };
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool changed = false;
        for (const std::string& c : changes) changed |= nameOf(c) == nameOf(entry);
        if (!changed) out.push_back(entry);
    }
    for (const std::string& c : changes)
        if (c.find('=') != std::string::npos) out.push_back(c);
    return out;
}

struct ProcessOptions {
    std::vector<std::string> env = {};  // changes, as ChangedEnvironment takes them
    std::string outputPath = {};        // standard output into this file (else shared) ...
    bool readOutput = false;            // ... or into a pipe that ReadLine and ReadOutput read
};

// A started program: `program` (looked up on PATH unless it holds a "/") with `args`.
// Standard error is shared. Descriptors the bench opens with FD_CLOEXEC stay its own; one a
// caller means the program to have must be inheritable. Destroyed while it runs, the program
// is stopped.
class Process {
public:
    Process() = default;
    Process(const std::string& program, const std::vector<std::string>& args,
            const ProcessOptions& options = {}) {
        std::vector<std::string> all{program};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<std::string> environment = ChangedEnvironment(options.env);
        std::vector<char*> argv, envp;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);

        int fds[2] = {-1, -1};
        if (options.readOutput && pipe2(fds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (options.readOutput) {
            posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        } else if (!options.outputPath.empty()) {
            posix_spawn_file_actions_addopen(&actions, 1, options.outputPath.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0600);
        }
        pid_t pid = -1;
        const int rc =
            program.find('/') != std::string::npos
                ? posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data())
                : posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (options.readOutput) close(fds[1]);
        if (rc != 0) {
            if (options.readOutput) close(fds[0]);
            return;
        }
        pid_ = pid;
        output_ = fds[0];
    }
    ~Process() {
        Stop();
        if (output_ >= 0) close(output_);
    }
    Process(Process&& other) noexcept { *this = std::move(other); }
    Process& operator=(Process&& other) noexcept {
        if (this != &other) {
            Stop();
            if (output_ >= 0) close(output_);
            pid_ = other.pid_;
            output_ = other.output_;
            buffered_ = std::move(other.buffered_);
            other.pid_ = -1;
            other.output_ = -1;
        }
        return *this;
    }

    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // The next line of its standard output, without its line end; false at the end.
    bool ReadLine(std::string* line) {
        line->clear();
        for (;;) {
            const size_t end = buffered_.find('\n');
            if (end != std::string::npos) {
                *line = buffered_.substr(0, end);
                buffered_.erase(0, end + 1);
                return true;
            }
            char chunk[4096];
            const ssize_t n = output_ >= 0 ? read(output_, chunk, sizeof chunk) : 0;
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                line->swap(buffered_);
                buffered_.clear();
                return !line->empty();
            }
            buffered_.append(chunk, static_cast<size_t>(n));
        }
    }
    // The rest of its standard output, up to its end.
    std::string ReadOutput() {
        std::string text;
        text.swap(buffered_);
        if (output_ >= 0) text += ReadAll(output_);
        return text;
    }

    // Waits for its end; true when it exited with status 0.
    bool Wait() {
        if (!running()) return false;
        int status = 0;
        const bool ended = waitpid(pid_, &status, 0) == pid_;
        pid_ = -1;
        return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // Ends a program that runs until told to stop: SIGTERM, SIGKILL if it has not gone
    // within two seconds.
    void Stop() {
        if (!running()) return;
        kill(pid_, SIGTERM);
        for (int i = 0; i < 200; ++i) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    // Its CPU time so far (user + system, every thread), in seconds, read from outside while
    // it runs; -1 when it cannot be read.
    double CpuSeconds() const {
        if (!running()) return -1;
        std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
        const std::string text((std::istreambuf_iterator<char>(stat)),
                               std::istreambuf_iterator<char>());
        const size_t close = text.rfind(')');  // the command name may hold blanks
        if (close == std::string::npos) return -1;
        std::istringstream fields(text.substr(close + 1));
        std::string field;
        double ticks = 0;
        // Fields 3 to 15 of the line: user time is the 14th, system time the 15th.
        for (int n = 3; n <= 15 && fields >> field; ++n) {
            if (n >= 14) ticks += std::atof(field.c_str());
        }
        return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
    }

private:
    pid_t pid_ = -1;
    int output_ = -1;
    std::string buffered_;
};

}  // namespace bench
