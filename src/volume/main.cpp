#include "base/FileDescriptor.h"
#include "platform/linux/programs/MountPoints.h"
#include "volume/Keeper.h"
#include "volume/MountFailure.h"
#include "volume/MountUrl.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <getopt.h>
#include <poll.h>
#include <string.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace ternvault;
using namespace ternvault::volume;
using Clock = std::chrono::steady_clock;

/// Whoever starts this program ends it at nine seconds.
constexpr std::chrono::milliseconds mountPatience{7500};
/// What the daemon of an ejected volume may take to end before the share is mounted anew.
constexpr std::chrono::milliseconds ejectedPatience{2000};
/// What taking back a half-made mount may take.
constexpr std::chrono::milliseconds cleanUpPatience{800};

constexpr auto help = R"(Usage: ternvault-volume --volumes-root DIR --state DIR

Mounts an SMB share as DIR/<share>. Reads its address from standard input:
smb://user:password@host/share, in which nothing is percent-encoded.
Ends with status 0 when the volume is mounted; a process of its own serves it
until it is unmounted. Ends with status 1 and the reason on standard error when
it cannot be mounted, with status 2 when it was called wrongly.

  --volumes-root DIR  directory that holds the volumes
  --state DIR         directory for records of what is mounted, made if missing
  --help              show this text
  --version           show the version
)";

struct Options {
    fs::path volumesRoot;
    fs::path state;
};

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

Options readOptions(int argc, char** argv) {
    static const option known[] = {{"volumes-root", required_argument, nullptr, 'r'},
                                   {"state", required_argument, nullptr, 's'},
                                   {"help", no_argument, nullptr, 'h'},
                                   {"version", no_argument, nullptr, 'v'},
                                   {}};
    Options options;
    for (int c = 0; (c = ::getopt_long(argc, argv, "", known, nullptr)) != -1;) {
        if (c == 'h' || c == 'v') {
            std::cout << (c == 'h' ? help : "ternvault-volume " TERNVAULT_VERSION "\n");
            std::exit(0);
        }
        if (c == '?')
            throw UsageError("");
        (c == 'r' ? options.volumesRoot : options.state) = optarg;
    }
    if (optind < argc || options.volumesRoot.empty() || options.state.empty())
        throw UsageError("ternvault-volume: --volumes-root and --state are needed, see --help");
    return options;
}

std::string readAddress() {
    std::string text;
    char buffer[1024];
    while (true) {
        const auto size = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (size < 0 && errno == EINTR)
            continue;
        if (size <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(size));
    }
    ::explicit_bzero(buffer, sizeof buffer);
    return text;
}

void wipe(std::string& secret) {
    ::explicit_bzero(secret.data(), secret.size());
    secret.clear();
}

MountOrder makeOrder(const Options& options) {
    MountOrder order;
    auto address = readAddress();
    order.url = parseMountUrl(address);
    wipe(address);
    std::error_code error;
    const auto root = fs::canonical(options.volumesRoot, error);
    if (error)
        throw MountFailure("The directory of the volumes, " + options.volumesRoot.string() +
                           ", cannot be used: " + error.message() + ".");
    fs::create_directories(options.state, error);
    if (!error)
        fs::permissions(options.state, fs::perms::owner_all, error);
    order.state = error ? fs::path() : fs::canonical(options.state, error);
    if (error)
        throw MountFailure("The state directory " + options.state.string() +
                           " cannot be used: " + error.message() + ".");
    order.mountPoint = root / order.url.share;
    return order;
}

std::chrono::milliseconds left(Clock::time_point end) {
    return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()),
                    std::chrono::milliseconds(0));
}

/// Waits for more of the report; false when it did not come in time.
bool readMore(int report, std::string& text, Clock::time_point end) {
    pollfd entry{report, POLLIN, 0};
    if (::poll(&entry, 1, static_cast<int>(left(end).count())) <= 0)
        return false;
    char buffer[512];
    const auto size = ::read(report, buffer, sizeof buffer);
    if (size > 0)
        text.append(buffer, static_cast<std::size_t>(size));
    return size > 0;
}

/// Gives everything a process has from its starter back, so that nobody waits for this one.
void detach() {
    ::setsid();
    if (::chdir("/") != 0)
        return;
    const int nowhere = ::open("/dev/null", O_RDWR);
    for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        ::dup2(nowhere, stream);
    ::close(nowhere);
}

/// Whether a volume is mounted whose daemon is not known to be gone.
bool isServed(const MountOrder& order) {
    const auto record = readMountRecord(order.state, order.mountPoint);
    return isVolumeMount(order.mountPoint) && (!record || record->daemon.isAlive());
}

/// Starts the keeper; the end of the pipe that its report comes through. `keeper` is its process.
FileDescriptor startKeeper(MountOrder& order, MountLock& lock, pid_t& keeper) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throw MountFailure(outOfResources);
    FileDescriptor report(ends[0]);
    keeper = ::fork();
    if (keeper < 0)
        throw MountFailure(outOfResources);
    if (keeper == 0) {
        report = FileDescriptor();
        detach();
        runKeeper(order, ends[1], std::move(lock));
        ::_exit(0);
    }
    ::close(ends[1]);
    wipe(order.url.password);
    return report;
}

/// Throws MountFailure with the reason.
void mount(MountOrder& order, Clock::time_point end) {
    // Held by the keeper, too, until the outcome is known.
    auto lock = MountLock::acquire(order.state, order.mountPoint, left(end));
    if (!lock)
        throw MountFailure("Another program is mounting the same share, and it takes too long.");
    if (isServed(order))
        return;
    endVolume(order.state, order.mountPoint, ejectedPatience);
    pid_t keeper = 0;
    const FileDescriptor report = startKeeper(order, *lock, keeper);
    std::string outcome;
    while (outcome.find('\n') == outcome.npos && readMore(report.get(), outcome, end)) {
    }
    if (outcome.empty()) {
        const bool tooLate = Clock::now() >= end;
        ::kill(keeper, SIGTERM);
        if (!readMore(report.get(), outcome, Clock::now() + cleanUpPatience)) {
            endVolume(order.state, order.mountPoint, std::chrono::milliseconds(0));
            throw MountFailure(tooLate ? "The server did not answer in time." : endedUnexpectedly);
        }
    }
    if (outcome != "\n")
        throw MountFailure(outcome.substr(0, outcome.find('\n')));
}

} // namespace

int main(int argc, char** argv) {
    const auto end = Clock::now() + mountPatience;
    ::close_range(STDERR_FILENO + 1, ~0U, 0);
    ::prctl(PR_SET_DUMPABLE, 0);
    try {
        const auto options = readOptions(argc, argv);
        auto order = makeOrder(options);
        reapLeftovers(order.mountPoint.parent_path(), order.state);
        mount(order, end);
        return 0;
    } catch (const UsageError& error) {
        std::cerr << error.what() << '\n';
        return 2;
    } catch (const fs::filesystem_error& error) {
        std::cerr << describeLocalError(error) << '\n';
        return 1;
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
}
