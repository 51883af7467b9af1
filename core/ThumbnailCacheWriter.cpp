#include "ThumbnailCacheWriter.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::vector<std::string> WriterArguments(const std::string& nifthumb, const std::string& file,
                                         const std::vector<std::string>& textureRoots) {
    std::vector<std::string> arguments = {nifthumb, "--cache", "-j", "1"};
    for (const std::string& root : textureRoots) {
        arguments.push_back("--textures");
        arguments.push_back(root);
    }
    arguments.push_back("--");
    arguments.push_back(file);
    return arguments;
}

// In the grandchild of a process that may run threads: only calls that are safe after fork.
[[noreturn]] void RunDetached(char* const* argv) {
    ::setsid();
    const int nothing = ::open("/dev/null", O_RDWR);
    if (nothing >= 0)
        for (int descriptor : {0, 1, 2})
            ::dup2(nothing, descriptor);
    ::execv(argv[0], argv);
    ::_exit(127);
}

} // namespace

std::string NifthumbFor(const std::string& executableDir) {
    for (const char* beside : {"/nifthumb", "/../tools/nifthumb/nifthumb"}) {
        const std::string path = executableDir + beside;
        if (::access(path.c_str(), X_OK) == 0)
            return std::filesystem::path(path).lexically_normal().string();
    }
    return {};
}

bool StartThumbnailCacheWriter(const std::string& nifthumb, const std::string& file,
                               const std::vector<std::string>& textureRoots) {
    // Everything the children need is made before the fork.
    std::vector<std::string> arguments = WriterArguments(nifthumb, file, textureRoots);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        // The middle process ends at once, so the writer is nobody's child to wait for.
        const pid_t writer = ::fork();
        if (writer == 0)
            RunDetached(argv.data());
        ::_exit(writer < 0 ? 1 : 0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
