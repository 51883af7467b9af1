#include "ThumbnailCacheWriter.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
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
    std::vector<std::string> arguments = WriterArguments(nifthumb, file, textureRoots);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // posix_spawn, not fork: glibc's shares the memory until the exec instead of copying the
    // page tables of a window holding a large model (a fork took a quarter of a second there).
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    for (const int descriptor : {0, 1, 2})
        posix_spawn_file_actions_addopen(&actions, descriptor, "/dev/null", O_RDWR, 0);
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t writer = -1;
    const int failed = posix_spawn(&writer, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0)
        return false;
    // Reaped by a thread of its own, so that no zombie is left and no one waits for the picture.
    std::thread([writer] {
        while (::waitpid(writer, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}
