// Which libraries each command maps, seen through the dynamic loader's own account
// (LD_DEBUG=files), and what a command says when a module it needs cannot be loaded.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "BatchProcess.h"
#include "support/FfmpegTool.h"
#include "workbench/SampleSequence.h"

namespace {

// The size is a whole number of 16x16 macroblocks, 11 across and 9 down. The command lines below
// spell it out again as "176x144", so the two must change together.
constexpr FrameGeometry kQcif{176, 144};
constexpr int kPictures = 4;

// The files the dynamic loader mapped for the run whose standard error is err, by name.
QSet<QString> MappedLibraries(const QString& err) {
    // The loader writes several lines about one file, such as who needs it; only the one that ends
    // in "generating link map" tells that the file was mapped. From "file=libm.so.6 [0];
    // generating link map" the capture is "libm.so.6".
    static const QRegularExpression mapped(R"(file=(\S+) \[\d+\];\s+generating link map)");
    QSet<QString> names;
    for (auto match = mapped.globalMatch(err); match.hasNext();) {
        // The loader may give a bare name or a full path, so the folder is dropped to make the
        // names comparable with those of NamesOf and Closure.
        names.insert(QFileInfo(match.next().captured(1)).fileName());
    }
    return names;
}

// The names of library's file, under any of the links to it in its folder (its soname among
// them).
QSet<QString> NamesOf(const QString& library) {
    const QFileInfo file(library);
    // "libQt6Core.so.6" gives the stem "libQt6Core", which then finds the links with a shorter or
    // longer version as well.
    const QString stem = file.fileName().section(".so", 0, 0);
    QSet<QString> names;
    for (const QFileInfo& entry : file.dir().entryInfoList({stem + ".so*"}, QDir::Files)) {
        // Comparing resolved paths keeps the links to this very file and leaves out another
        // version of the library in the same folder.
        if (entry.canonicalFilePath() == file.canonicalFilePath()) {
            names.insert(entry.fileName());
        }
    }
    return names;
}

// The libraries library needs, itself among them, as ldd names them.
QSet<QString> Closure(const QString& library) {
    QProcess ldd;
    ldd.start("ldd", {library});
    // An EXPECT and not an ASSERT, because gtest's fatal assertions need a function that returns
    // void. It also fails when ldd cannot be started.
    EXPECT_TRUE(ldd.waitForFinished()) << library.toStdString();
    // ldd lists what a library needs but not the library itself, so its own names are put in
    // first.
    QSet<QString> names = NamesOf(library);
    for (const QString& line : QString::fromUtf8(ldd.readAllStandardOutput()).split('\n')) {
        // The first word of "libm.so.6 => /lib/libm.so.6 (0x...)" is the soname. The dynamic
        // loader's own line begins with a full path instead, hence the QFileInfo below.
        const QString name = line.trimmed().section(' ', 0, 0);
        if (!name.isEmpty()) {
            names.insert(QFileInfo(name).fileName());
        }
    }
    return names;
}

// QtCore, xvidcore and the C and C++ runtime, with what they need themselves.
QSet<QString> CoreLibraries() {
    QSet<QString> names = Closure(TAVELIN_QTCORE_LIBRARY) | Closure(TAVELIN_XVIDCORE_LIBRARY);
    // The runtime is named outright, so that it is allowed whether or not the two closures reach
    // all of it.
    for (const char* runtime : {"libstdc++.so.6", "libgcc_s.so.1", "libm.so.6", "libc.so.6"}) {
        names.insert(runtime);
    }
    return names;
}

// A build with sanitizers maps these for every command. Only the start of the name is compared,
// since a version number follows it.
bool IsSanitizerRuntime(const QString& name) {
    return name.startsWith("libasan.so") || name.startsWith("libubsan.so");
}

// Gives each test a folder of its own with an empty profile, a raw clip and the elementary stream
// encoded from it, so no test sees the files of another.
class ModuleLoadingTest : public testing::Test {
protected:
    // The order matters, as the encoding reads the two files written before it. A failed ASSERT
    // here keeps the test's body from running. No test writes RD.csv: the one that bd reads is
    // left in the folder by this encoding.
    void SetUp() override {
        WriteFileIn(dir_.path(), "profile.json", kEmptyProfileText);
        ASSERT_TRUE(SampleSequence(kQcif).WriteFile(Path("clip.yuv").toStdString(), kPictures));
        const BatchResult encoded = RunBatch(
            {"encode", Path("clip.yuv"), "--size", "176x144", "--rate", "120000", "--dst",
             Path("clip.m4v"), "--show", "tofile,avgpsnr", "--profile", Path("profile.json")});
        ASSERT_EQ(encoded.exitCode, 0) << encoded.err.toStdString();
    }
    QString Path(const QString& name) const { return dir_.filePath(name); }
    // Runs the command and answers the libraries it mapped.
    QSet<QString> Mapped(const QStringList& arguments, int expectedExit = 0) const {
        // The loader writes its account to standard error, where it mixes with the command's own
        // messages; MappedLibraries picks its lines out of both.
        const BatchResult result = RunBatchWith({"LD_DEBUG=files"}, arguments);
        // The account is long, so a failure shows just its last 2000 characters, where the
        // command's final message is likeliest to be.
        EXPECT_EQ(result.exitCode, expectedExit)
            << arguments.join(' ').toStdString() << ": " << result.err.right(2000).toStdString();
        return MappedLibraries(result.err);
    }
    bool HaveFfmpeg() const { return !QStandardPaths::findExecutable("ffmpeg").isEmpty(); }

    QTemporaryDir dir_;
};

TEST_F(ModuleLoadingTest,
       CommandsOnRawFilesAndElementaryStreamsMapOnlyQtCoreXvidcoreAndTheRuntime) {
    const QSet<QString> allowed = CoreLibraries();
    // One P-VOP's motion for predict: every macroblock of the grid not coded.
    QByteArray motion;
    // 144 / 16 = 9 rows by 176 / 16 = 11 columns make 99 lines. Each holds the row, the column,
    // the mode 16 that motion prints for a macroblock not coded, and five zero vectors.
    for (int row = 0; row < kQcif.height / 16; ++row) {
        for (int column = 0; column < kQcif.width / 16; ++column) {
            motion += QString("mb %1 %2 16 0 0 0 0 0 0 0 0 0 0\n").arg(row).arg(column).toUtf8();
        }
    }
    WriteFileIn(dir_.path(), "motion.txt", motion);
    const QStringList profile{"--profile", Path("profile.json")};
    // Every command here has to succeed, as Mapped expects exit code 0 by default; one that gave
    // up early could pass without having mapped what its work needs. The outputs have names of
    // their own, so that clip.yuv and clip.m4v stay intact for the commands that follow.
    const QList<QStringList> commands{
        {"--help"},
        QStringList{"encode", Path("clip.yuv"), "--size", "176x144", "--dst", Path("again.m4v")} +
            profile,
        QStringList{"decode", Path("clip.m4v"), "--dst", Path("out.yuv"), "--reference",
                    Path("clip.yuv")} +
            profile,
        {"motion", Path("clip.m4v")},
        {"copy", Path("clip.yuv"), "--size", "176x144", "--dst", Path("copy.yuv")},
        {"predict", "--picture", Path("clip.yuv"), "--size", "176x144", "--motion",
         Path("motion.txt"), "--ahead", "1", "--mv-algo", "3", "--out", Path("predicted.yuv")},
        {"sweep", Path("clip.m4v"), "--reference", Path("clip.yuv"), "--mv-algo", "0", "--ahead",
         "1", "--csv", Path("sweep.csv")},
        {"report", dir_.path()},
        {"bd", Path("RD.csv"), Path("RD.csv")},
    };
    for (const QStringList& command : commands) {
        const QSet<QString> mapped = Mapped(command);
        // The loader's account is read at all: the library every command needs is in it.
        EXPECT_TRUE(mapped.intersects(NamesOf(TAVELIN_QTCORE_LIBRARY)))
            << command.front().toStdString();
        for (const QString& name : mapped) {
            EXPECT_TRUE(allowed.contains(name) || IsSanitizerRuntime(name))
                << command.front().toStdString() << " maps " << name.toStdString();
        }
    }
}

// Code of ours that runs when the program is loaded is paid by every command, whether it
// needs it or not; constants must be made when compiling. (Sanitisers add numbered
// initialisers of their own, which are not looked at.)
TEST(StartUp, TheBatchCommandRunsNoInitialiserOfOursWhenLoaded) {
    if (QStandardPaths::findExecutable("nm").isEmpty()) {
        GTEST_SKIP() << "nm is not available";
    }
    QProcess nm;
    nm.start("nm", {TAVELIN_BATCH_PATH});
    ASSERT_TRUE(nm.waitForFinished());
    const QString symbols = QString::fromUtf8(nm.readAllStandardOutput());
    // In a stripped program nm would find no symbols and the search below would pass without
    // having looked at anything. Finding main rules that out.
    ASSERT_TRUE(symbols.contains(" main\n")) << "nm lists the program's symbols";
    static const QRegularExpression initialiser(R"(_GLOBAL__sub_I_[A-Za-z]\S*)");
    // ADD_FAILURE does not end the test, so one run reports every initialiser found.
    for (auto match = initialiser.globalMatch(symbols); match.hasNext();) {
        ADD_FAILURE() << "runs at load: " << match.next().captured(0).toStdString();
    }
}

TEST_F(ModuleLoadingTest, AContainerLoadsItsModuleAndDecodesAsItsElementaryStream) {
    if (!HaveFfmpeg()) {
        GTEST_SKIP() << "ffmpeg is not available";
    }
    // "-c copy" moves the coded pictures into the container without encoding them again, which is
    // why both decodes must give the same bytes.
    ASSERT_TRUE(RunFfmpeg({"-i", Path("clip.m4v"), "-c", "copy", Path("clip.mp4")}));
    const QStringList profile{"--profile", Path("profile.json")};
    const QSet<QString> plain =
        Mapped(QStringList{"decode", Path("clip.m4v"), "--dst", Path("plain.yuv")} + profile);
    const QSet<QString> container =
        Mapped(QStringList{"decode", Path("clip.mp4"), "--dst", Path("container.yuv")} + profile);
    // The two checks belong together: the module is mapped for the container and not for the plain
    // stream, so it is loaded on demand and not linked in.
    EXPECT_FALSE(plain.contains("tavelin-containers.so"));
    EXPECT_TRUE(container.contains("tavelin-containers.so"));
    EXPECT_TRUE(std::any_of(container.begin(), container.end(),
                            [](const QString& name) { return name.startsWith("libavformat.so"); }));
    QFile expected(Path("plain.yuv"));
    QFile got(Path("container.yuv"));
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly) && got.open(QIODevice::ReadOnly));
    const QByteArray pictures = expected.readAll();
    // Without the size check two empty outputs would count as equal.
    EXPECT_EQ(pictures.size(), int64_t{kPictures} * kQcif.frameSize());
    EXPECT_TRUE(got.readAll() == pictures);
}

TEST_F(ModuleLoadingTest, OnlyPlotMapsTheWidgetsAndChartsAndStillDraws) {
    const QStringList decode{"decode",        Path("clip.m4v"), "--dst",
                             Path("out.yuv"), "--profile",      Path("profile.json")};
    // True when either library is mapped, so the EXPECT_FALSE below demands that both are absent.
    const auto drawing = [](const QSet<QString>& mapped) {
        return std::any_of(mapped.begin(), mapped.end(), [](const QString& name) {
            return name.startsWith("libQt6Widgets.so") || name.startsWith("libQt6Charts.so");
        });
    };
    EXPECT_FALSE(drawing(Mapped(decode)));
    // The same decode as before with just --plot added, so a difference in what is mapped comes
    // from that option.
    const QSet<QString> plotted = Mapped(decode + QStringList{"--plot", Path("plots")});
    EXPECT_TRUE(plotted.contains("tavelin-plots.so"));
    EXPECT_TRUE(drawing(plotted));
    // QFileInfo gives size 0 for a file that does not exist, so this checks both that the plot was
    // written and that it is not empty.
    EXPECT_GT(QFileInfo(Path("plots/pictures.png")).size(), 0);
    EXPECT_GT(QFileInfo(Path("plots/pictures.svg")).size(), 0);
}

TEST_F(ModuleLoadingTest, AModuleThatCannotBeLoadedIsNamedAndFailsTheCommand) {
    if (!HaveFfmpeg()) {
        GTEST_SKIP() << "ffmpeg is not available";
    }
    ASSERT_TRUE(RunFfmpeg({"-i", Path("clip.m4v"), "-c", "copy", Path("clip.avi")}));
    // Two ways to fail: an empty folder, where the module is not found, and a folder whose files
    // have the right names but are no shared objects, so that the loader rejects them.
    QTemporaryDir missing;
    QTemporaryDir broken;
    WriteFileIn(broken.path(), "tavelin-containers.so", "not a shared object");
    WriteFileIn(broken.path(), "tavelin-plots.so", "not a shared object");
    const struct {
        QString folder;
        QString says;
    } modules[] = {
        {missing.path(), " is missing (looked for it in " + missing.path() + ")"},
        {broken.path(), " cannot be loaded: "},
    };
    // The text in before ends just ahead of the module's name. It is checked apart from module and
    // says, so the test does not fix how the three are joined.
    const struct {
        QStringList arguments;
        QString module;
        QString before;
    } commands[] = {
        {{"decode", Path("clip.avi"), "--dst", Path("out.yuv"), "--profile", Path("profile.json")},
         "tavelin-containers.so",
         "cannot read the AVI container " + Path("clip.avi") + ": the module "},
        {{"motion", Path("clip.avi")},
         "tavelin-containers.so",
         "cannot read the AVI container " + Path("clip.avi") + ": the module "},
        {{"decode", Path("clip.m4v"), "--dst", Path("out.yuv"), "--profile", Path("profile.json"),
          "--plot", Path("plots")},
         "tavelin-plots.so",
         "cannot draw the plots: the module "},
        {{"demo", "--dir", Path("demo")}, "tavelin-plots.so", "cannot draw the plots: the module "},
    };
    // Two folders by four commands make eight runs, all in the fixture's one folder.
    for (const auto& module : modules) {
        for (const auto& command : commands) {
            const BatchResult result =
                RunBatchWith({"TAVELIN_MODULE_DIR=" + module.folder}, command.arguments);
            const std::string what = command.arguments.join(' ').toStdString();
            EXPECT_EQ(result.exitCode, 1) << what;
            EXPECT_TRUE(result.err.contains(command.before)) << result.err.toStdString();
            EXPECT_TRUE(result.err.contains(command.module)) << result.err.toStdString();
            EXPECT_TRUE(result.err.contains(module.says)) << result.err.toStdString();
            // No job ran: the module is looked for before.
            EXPECT_FALSE(result.out.contains("Multi-Media Conversion is done!"))
                << what << ": " << result.out.toStdString();
            // SetUp creates neither of these, and the runs share the folder, so output left by any
            // run up to this one would show here.
            EXPECT_FALSE(QFile::exists(Path("out.yuv"))) << what;
            EXPECT_FALSE(QFile::exists(Path("plots"))) << what;
        }
    }
}

}  // namespace
