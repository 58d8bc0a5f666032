// vaskelo-tool, the program users start: it loads no library of its own and hands the command
// line, in the same process, to one of the two programs beside it. vaskelo-tool-lists runs
// the playlist list commands (read, write, load, scan) with QtCore and SQLite alone;
// vaskelo-tool-full has every command, and the audio, tag and picture libraries it loads (about
// 190) take longer to load than a list of 10,000 rows.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// The subcommands vaskelo-tool-lists has (its list is playlistListCommands()).
bool isListCommand(int argc, char** argv) {
    if (argc < 3 || std::strcmp(argv[1], "playlist") != 0)
        return false;
    for (const char* name : {"read", "write", "load", "scan"})
        if (std::strcmp(argv[2], name) == 0)
            return true;
    return false;
}

// Beside this program's real file, so that the link in the system's program folder finds it.
std::string besideThisProgram(const char* argv0, const char* name) {
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    const std::string self = n > 0 ? std::string(buf, size_t(n)) : std::string(argv0);
    return self.substr(0, self.rfind('/') + 1) + name;
}

} // namespace

int main(int argc, char** argv) {
    const char* name = isListCommand(argc, argv) ? "vaskelo-tool-lists" : "vaskelo-tool-full";
    const std::string program = besideThisProgram(argv[0], name);
    execv(program.c_str(), argv);
    std::fprintf(stderr, "vaskelo-tool: cannot start %s: %s\n", program.c_str(),
                 std::strerror(errno));
    return 1;
}
