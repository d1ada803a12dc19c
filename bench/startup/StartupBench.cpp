// Whole tavelin-batch processes against the bare library loop (bare_loop.c) and a
// QtCore-only program, run side by side in rounds so that a busy machine's load falls on
// all of them alike: the median time of each, the median of the paired ratios, and the
// shared objects each process maps. Pin it to one core: taskset -c 2 startup_bench.
//
//   startup_bench [ROUNDS] [OLD-BATCH]
//
// OLD-BATCH, an older build of tavelin-batch, runs every case in the same rounds.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "workbench/SampleSequence.h"

// Times the batch command as whole spawned processes against reference programs, and optionally
// against an older build, over sequences it makes itself in a temporary directory. Control runs in
// a fixed order: Prepare writes the files that the command lines from Cases name, CheckSameWork
// compares outputs, the rounds in main collect costs, and the tables are printed from them.
// Programs are started through Run, which copies this environment for the child and yields no cost
// on failure. The results in timings[i] belong to cases[i] throughout. Once the directory exists,
// main removes it before each return.
extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr FrameGeometry kQcif{176, 144};
// The command lines in CheckSameWork and Cases spell this size out as 352x288, or as 352 and 288,
// so a change here has to be made there too.
constexpr FrameGeometry kCif{352, 288};

using Command = std::vector<std::string>;

// A file that cannot be opened gives an empty string, just as an empty file does. MappedObjects
// relies on this to see that no count was written.
std::string Contents(const fs::path& path) {
    std::string bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char block[65536];
        size_t got = 0;
        while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
            bytes.append(block, got);
        }
        std::fclose(file);
    }
    return bytes;
}

bool WriteFile(const fs::path& path, const std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first so that the file is closed even after a short write. Its result counts as
    // well, because buffered bytes may only reach the disk, and fail to, at that point.
    return std::fclose(file) == 0 && written;
}

// The cost of one process in milliseconds: from its start to its end, and the processor
// time it took (user and system), which a machine shared with other work inflates less.
struct Cost {
    double wall = 0;
    double cpu = 0;
};

// A timeval of 1 s and 250000 us gives 1000 + 250 = 1250.
double Milliseconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_usec) / 1e3;
}

// Runs command with its output thrown away and extra variables in its environment; its
// cost, or nothing when it fails.
std::optional<Cost> Run(const Command& command, const std::vector<std::string>& extra = {}) {
    // posix_spawn wants arrays of char* that end in a null pointer. The pointers lead into the
    // strings of command and extra, which therefore have to stay unchanged until the spawn has
    // returned.
    std::vector<char*> arguments;
    for (const std::string& argument : command) {
        arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    arguments.push_back(nullptr);
    std::vector<char*> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        environment.push_back(*variable);
    }
    for (const std::string& variable : extra) {
        environment.push_back(const_cast<char*>(variable.c_str()));
    }
    environment.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard input, output and error all lead to /dev/null, so it cannot wait for
    // input and its printing neither mixes with the tables nor costs terminal time.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The clock starts only once the argument arrays and file actions are built, so that their
    // cost stays out of the measure.
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    // posix_spawn does not search PATH, so the first element of a command must be a path to the
    // program. It returns an error number, with 0 for success.
    const int spawned =
        posix_spawn(&child, arguments[0], &actions, nullptr, arguments.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    // wait4 reaps this one child and fills in the usage of that child, where getrusage with
    // RUSAGE_CHILDREN would give a sum over the children waited for so far.
    if (spawned != 0 || wait4(child, &status, 0, &usage) != child) {
        return std::nullopt;
    }
    const auto end = std::chrono::steady_clock::now();
    // An end by a signal counts as a failure just like a nonzero exit status, so a program that is
    // to be timed has to exit with 0.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return Cost{std::chrono::duration<double, std::milli>(end - start).count(),
                Milliseconds(usage.ru_utime) + Milliseconds(usage.ru_stime)};
}

// The shared objects command maps by the time it exits, counted by the preloaded
// maps_count.
int MappedObjects(const Command& command, const fs::path& work) {
    const fs::path file = work / "maps.txt";
    // maps_count appends to the file, and atoi below reads the first number in it. A file left
    // from the command before would thus give that command's count again.
    fs::remove(file);
    if (!Run(command,
             {"LD_PRELOAD=" TAVELIN_MAPS_COUNT_PATH, "TAVELIN_MAPS_FILE=" + file.string()})) {
        return -1;
    }
    const std::string text = Contents(file);
    // Empty text means that no count was written, which gives -1 like a failed run. Otherwise atoi
    // stops at the newline after the first count.
    return text.empty() ? -1 : std::atoi(text.c_str());
}

// Takes its values by copy, so that sorting leaves the caller's series in the order of the rounds.
// There must be at least one value. An even count averages the middle two: {4, 1, 3, 2} sorts to
// {1, 2, 3, 4} and gives (2 + 3) / 2 = 2.5.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// One row of the tables, with the commands that are timed for it. The goal is text that gets
// printed beside the ratio; no code compares the two.
struct Case {
    std::string name;
    Command reference;  // what the batch command is held against
    Command ours;
    Command old;       // empty without an older build
    std::string goal;  // the most ours / reference may be, or empty
};

// One measure (wall or processor time) of a case over the rounds.
struct Series {
    // The same index means the same round in reference, ours and oursRatio. The two vectors for
    // the older build are filled together, and stay empty for a case without one, which is how the
    // printing code tells.
    std::vector<double> reference, ours, old, oursRatio, oldRatio;

    void Add(double referenceMs, double oursMs, std::optional<double> oldMs) {
        reference.push_back(referenceMs);
        ours.push_back(oursMs);
        // The ratio is formed within the round, so that load which slows both sides cancels out:
        // 12 ms against 10 ms and, in a busier round, 24 ms against 20 ms both give 1.2.
        oursRatio.push_back(oursMs / referenceMs);
        if (oldMs) {
            old.push_back(*oldMs);
            oldRatio.push_back(*oldMs / referenceMs);
        }
    }
};

// Both measures come from the same runs. The medians lambda in main picks one of them through a
// pointer to member.
struct Timings {
    Series wall, cpu;
};

// Stops at the first step that fails. The order matters: the encoder reads the picture files
// written just before, and the long stream is joined from the encoder's output.
bool Prepare(const fs::path& work) {
    if (!WriteFile(work / "profile.json", R"({"format": "Tavelin profile 1", "sections": {}})")) {
        return false;
    }
    if (!SampleSequence(kQcif).WriteFile((work / "qcif5.yuv").string(), 5) ||
        !SampleSequence(kCif).WriteFile((work / "cif60.yuv").string(), 60)) {
        return false;
    }
    // The bare loop makes the streams, so the decoding cases do not depend on the batch command's
    // encoder, and cif60.m4v can serve CheckSameWork as the stream to compare with.
    const auto encode = [&](const char* source, FrameGeometry size, const char* stream) {
        return Run({TAVELIN_BARE_LOOP_PATH, "encode", (work / source).string(),
                    std::to_string(size.width), std::to_string(size.height),
                    (work / stream).string()})
            .has_value();
    };
    if (!encode("qcif5.yuv", kQcif, "qcif5.m4v") || !encode("cif60.yuv", kCif, "cif60.m4v")) {
        return false;
    }
    // 1500 pictures: the 60-picture stream 25 times over, each with its headers.
    const std::string sixty = Contents(work / "cif60.m4v");
    std::string fifteenHundred;
    for (int i = 0; i < 25; ++i) {
        fifteenHundred += sixty;
    }
    return WriteFile(work / "cif1500.m4v", fifteenHundred);
}

// Whether the batch command does the bare loop's work: the same stream from the same
// pictures, the same pictures from the same stream.
void CheckSameWork(const fs::path& work, const std::string& batch) {
    // The answers are only printed; a NO does not stop the measurement.
    const std::string profile = (work / "profile.json").string();
    Run({batch, "encode", (work / "cif60.yuv").string(), "--size", "352x288", "--dst",
         (work / "ours.m4v").string(), "--profile", profile});
    std::printf("encoded stream equal to the bare loop's: %s\n",
                Contents(work / "ours.m4v") == Contents(work / "cif60.m4v") ? "yes" : "NO");
    Run({batch, "decode", (work / "cif60.m4v").string(), "--dst", (work / "ours.yuv").string(),
         "--profile", profile});
    Run({TAVELIN_BARE_LOOP_PATH, "decode", (work / "cif60.m4v").string(),
         (work / "bare.yuv").string()});
    std::printf("decoded pictures equal to the bare loop's: %s\n",
                Contents(work / "ours.yuv") == Contents(work / "bare.yuv") ? "yes" : "NO");
    // No later case reads these outputs, and the raw ones are large: 60 pictures of 352 * 288 * 3
    // / 2 = 152064 bytes make about 9 MB each. Removing a file that was never written is no error.
    for (const char* name : {"ours.m4v", "ours.yuv", "bare.yuv"}) {
        fs::remove(work / name);
    }
}

// Only builds command lines; nothing is run here. The files they name must be in work by the time
// main runs them. With old empty, commands with an empty program name are still put together, but
// orOld replaces them with an empty Command.
std::vector<Case> Cases(const fs::path& work, const std::string& batch, const std::string& old,
                        bool haveContainer) {
    const std::string profile = (work / "profile.json").string();
    const auto path = [&](const char* name) { return (work / name).string(); };
    const auto decode = [&](const std::string& program, const char* stream,
                            std::vector<std::string> more) {
        // The output goes to /dev/null, as it does for the bare loop, so that disk writes do not
        // enter either side's time.
        Command command{program,     "decode",    path(stream), "--dst",
                        "/dev/null", "--profile", profile};
        command.insert(command.end(), more.begin(), more.end());
        return command;
    };
    const auto encode = [&](const std::string& program) {
        return Command{program, "encode",    path("cif60.yuv"), "--size", "352x288",
                       "--dst", "/dev/null", "--profile",       profile};
    };
    const auto bareDecode = [&](const char* stream) {
        return Command{TAVELIN_BARE_LOOP_PATH, "decode", path(stream), "/dev/null"};
    };
    const auto orOld = [&](const Command& command) { return old.empty() ? Command{} : command; };
    std::vector<Case> cases{
        {"--help against a QtCore-only start",
         {TAVELIN_QTCORE_START_PATH},
         {batch, "--help"},
         orOld({old, "--help"}),
         "2"},
        {"--help against the bare usage",
         {TAVELIN_BARE_LOOP_PATH, "--help"},
         {batch, "--help"},
         orOld({old, "--help"}),
         ""},
        {"decode 5 QCIF", bareDecode("qcif5.m4v"), decode(batch, "qcif5.m4v", {}),
         orOld(decode(old, "qcif5.m4v", {})), ""},
        {"decode 60 CIF", bareDecode("cif60.m4v"), decode(batch, "cif60.m4v", {}),
         orOld(decode(old, "cif60.m4v", {})), "1.3"},
        {"encode 60 CIF",
         {TAVELIN_BARE_LOOP_PATH, "encode", path("cif60.yuv"), "352", "288", "/dev/null"},
         encode(batch),
         orOld(encode(old)),
         "1.02"},
        {"decode 1500 CIF", bareDecode("cif1500.m4v"),
         decode(batch, "cif1500.m4v", {"--max-frames", "1500"}),
         orOld(decode(old, "cif1500.m4v", {"--max-frames", "1500"})), "1.02"},
        {"decode 60 CIF, --plot", bareDecode("cif60.m4v"),
         decode(batch, "cif60.m4v", {"--plot", path("plots")}),
         orOld(decode(old, "cif60.m4v", {"--plot", path("plots-old")})), ""},
    };
    // The reference reads the raw stream, which main copied into the MP4 without encoding it
    // again, so both sides decode the same pictures.
    if (haveContainer) {
        cases.push_back({"decode 60 CIF from MP4", bareDecode("cif60.m4v"),
                         decode(batch, "cif60.mp4", {}), orOld(decode(old, "cif60.mp4", {})), ""});
    }
    return cases;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Text that is not a number reads as 0 and is raised to 1, so each series gets at least the
    // one value Median needs. The default is odd, so a median is then a value that was really
    // measured.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    const std::string old = argc > 2 ? argv[2] : "";
    const std::string batch = TAVELIN_BATCH_PATH;
    // mkdtemp replaces the X characters in place, which is why this is a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/tavelin-startup-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::perror("startup_bench");
        return 1;
    }
    const fs::path work(pattern);
    if (!Prepare(work)) {
        std::fprintf(stderr, "startup_bench: cannot prepare the sequences in %s\n", pattern);
        fs::remove_all(work);
        return 1;
    }
    // If ffmpeg is missing or fails, the MP4 case is left out and the rest of the benchmark goes
    // on.
    const bool haveContainer =
        Run({"/usr/bin/ffmpeg", "-loglevel", "error", "-i", (work / "cif60.m4v").string(), "-c",
             "copy", (work / "cif60.mp4").string()})
            .has_value();
    CheckSameWork(work, batch);
    const std::vector<Case> cases = Cases(work, batch, old, haveContainer);
    std::vector<Timings> timings(cases.size());
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < cases.size(); ++i) {
            const Case& c = cases[i];
            // Who goes first changes from round to round, so that neither gains from a
            // warmed cache or a quieter moment.
            std::vector<const Command*> order{&c.reference, &c.ours};
            if (!c.old.empty()) {
                order.push_back(&c.old);
            }
            // With three commands, round 0 runs reference, ours, old; round 1 ours, old,
            // reference; round 2 old, reference, ours; and round 3 starts over. With two commands
            // the order alternates.
            std::rotate(order.begin(), order.begin() + (round % static_cast<int>(order.size())),
                        order.end());
            Cost reference, ours, older;
            for (const Command* command : order) {
                const std::optional<Cost> cost = Run(*command);
                // One failed run ends the whole benchmark before any table is printed, since a
                // missing value would break the pairing within the round.
                if (!cost) {
                    std::fprintf(stderr, "startup_bench: %s failed\n", command->front().c_str());
                    fs::remove_all(work);
                    return 1;
                }
                (command == &c.reference ? reference : command == &c.ours ? ours : older) = *cost;
            }
            // Without an older build, older keeps its zeros, and an empty optional keeps them out
            // of the series.
            const bool hasOld = !c.old.empty();
            timings[i].wall.Add(reference.wall, ours.wall,
                                hasOld ? std::optional(older.wall) : std::nullopt);
            timings[i].cpu.Add(reference.cpu, ours.cpu,
                               hasOld ? std::optional(older.cpu) : std::nullopt);
        }
    }
    std::printf("\n%d rounds, medians; ratio: the median of the paired ratios to the reference\n",
                rounds);
    const auto heading = [](const char* title) {
        std::printf("\n%s\n%-36s %9s %9s %7s %5s %9s %7s\n", title, "case", "ref ms", "ours ms",
                    "ratio", "goal", "old ms", "ratio");
    };
    const auto row = [](const Case& c, double reference, double ours, double ratio,
                        std::optional<std::pair<double, double>> older) {
        std::printf("%-36s %9.2f %9.2f %7.3f %5s", c.name.c_str(), reference, ours, ratio,
                    c.goal.empty() ? "-" : c.goal.c_str());
        if (older) {
            std::printf(" %9.2f %7.3f\n", older->first, older->second);
        } else {
            std::printf(" %9s %7s\n", "-", "-");
        }
    };
    const auto medians = [&](const char* title, Series Timings::*measure) {
        heading(title);
        for (size_t i = 0; i < cases.size(); ++i) {
            const Series& t = timings[i].*measure;
            row(cases[i], Median(t.reference), Median(t.ours), Median(t.oursRatio),
                t.old.empty() ? std::nullopt
                              : std::optional(std::pair(Median(t.old), Median(t.oldRatio))));
        }
    };
    medians("whole process, wall time", &Timings::wall);
    medians("whole process, processor time (user and system)", &Timings::cpu);
    // Work that does not vary takes its least time when nothing else took the core from it,
    // which on a busy machine the least of the rounds comes closest to.
    heading("processor time, the least of the rounds");
    const auto least = [](const std::vector<double>& values) {
        return *std::min_element(values.begin(), values.end());
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Series& t = timings[i].cpu;
        // Each least value may come from a different round, so this ratio is formed from the two
        // minima and not from the paired ratios that medians uses.
        const double reference = least(t.reference);
        row(cases[i], reference, least(t.ours), least(t.ours) / reference,
            t.old.empty() ? std::nullopt
                          : std::optional(std::pair(least(t.old), least(t.old) / reference)));
    }
    std::printf("\n%-36s %5s %5s %5s\n", "shared objects mapped", "ref", "ours", "old");
    for (const Case& c : cases) {
        // The counting runs come after the timed ones, so the preloaded object adds nothing to the
        // measured times. The order in which the arguments are evaluated is open, which does no
        // harm as each call removes the count file first. A -1 stands for a failed count or an
        // absent older build.
        std::printf("%-36s %5d %5d %5d\n", c.name.c_str(), MappedObjects(c.reference, work),
                    MappedObjects(c.ours, work), c.old.empty() ? -1 : MappedObjects(c.old, work));
    }
    fs::remove_all(work);
    return 0;
}
