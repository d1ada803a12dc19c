/*
 * Runs the cluster job script under bash with a made-up array environment and checks which work
 * each task id selects. The fixture prepares an empty profile, two short sequences of different
 * sizes and the list that names them; Task then starts the script once for one id. One test runs
 * every id and gathers the outputs with the report command, the other gives ids that the script
 * must refuse.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "BatchProcess.h"
#include "workbench/SampleSequence.h"

namespace {

constexpr char kEmptyProfile[] = R"({"format": "Tavelin profile 1", "sections": {}})";

struct ScriptResult {
    int exitCode = -1;
    QString err;
};

// The Slurm job-array script, run as Slurm would run one of its tasks: with the array
// variables in its environment.
class ClusterRecipeTest : public testing::Test {
protected:
    void SetUp() override {
        QFile profile(Path("profile.json"));
        ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
        ASSERT_GT(profile.write(kEmptyProfile), 0);
        profile.close();
        ASSERT_TRUE(SampleSequence({176, 144}).WriteFile(Path("near.yuv").toStdString(), 8));
        ASSERT_TRUE(SampleSequence({352, 288}).WriteFile(Path("far.yuv").toStdString(), 4));
        QFile list(Path("sequences.txt"));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        // Each line of the list holds a path, a space and the picture size.
        list.write(Path("near.yuv").toUtf8() + " 176x144\n" + Path("far.yuv").toUtf8() +
                   " 352x288\n");
    }

    QString Path(const QString& name) const { return dir_.filePath(name); }

    ScriptResult Task(const QString& id) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The tests may themselves run inside a Slurm job; dropping the inherited id lets an empty
        // id stand for a variable that is not set.
        environment.remove("SLURM_ARRAY_TASK_ID");
        if (!id.isEmpty()) {
            environment.insert("SLURM_ARRAY_TASK_ID", id);
        }
        environment.insert("SLURM_CPUS_PER_TASK", "2");
        environment.insert("LIST", Path("sequences.txt"));
        environment.insert("RESULTS", Path("results"));
        // Two sequences times two GOP structures make four tasks, ids 0 to 3. The rates don't
        // multiply the tasks: each task encodes at both.
        environment.insert("RATES", "50000,200000");
        environment.insert("GOPS", "IBBP:4 IPPP:4");
        environment.insert("TAVELIN_BATCH", TAVELIN_BATCH_PATH);
        // Points the script's runs at the empty profile, so that settings of the user running the
        // tests can't change the results.
        environment.insert("TAVELIN_PROFILE", Path("profile.json"));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(dir_.path());
        process.start("bash", {TAVELIN_EXAMPLES_DIR "/cluster/campaign.sbatch"});
        ScriptResult result;
        // After a timeout or a crash exitCode stays -1, which equals neither the 0 nor the 2 that
        // the tests expect.
        if (process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit) {
            result.exitCode = process.exitCode();
        }
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    QTemporaryDir dir_;
};

TEST_F(ClusterRecipeTest, EachArrayTaskRunsOneSequenceAndGopStructureInItsOwnFolder) {
    // The index is the task id, and the structure changes fastest: id 2 gives sequence 2 / 2 = 1
    // (far) and structure 2 % 2 = 0 (IBBP).
    const struct {
        const char* folder;
        const char* sequence;
        const char* structure;
    } tasks[] = {
        {"results/near/gop01", "near.yuv", "IBBP"},
        {"results/near/gop02", "near.yuv", "IPPP"},
        {"results/far/gop01", "far.yuv", "IBBP"},
        {"results/far/gop02", "far.yuv", "IPPP"},
    };
    QStringList folders;
    for (size_t id = 0; id < std::size(tasks); ++id) {
        const ScriptResult result = Task(QString::number(id));
        ASSERT_EQ(result.exitCode, 0) << id << ": " << result.err.toStdString();
        const QString folder = Path(tasks[id].folder);
        folders << folder;
        QFile report(folder + "/Stat.txt");
        ASSERT_TRUE(report.open(QIODevice::ReadOnly)) << tasks[id].folder;
        const QString text = QString::fromUtf8(report.readAll());
        EXPECT_TRUE(text.contains("File Name: " + Path(tasks[id].sequence) + "\n"));
        EXPECT_TRUE(text.contains(QString("GOP MODE: 1, Frames in GoP:4, GOP Structure: ") +
                                  tasks[id].structure + "\n"))
            << text.toStdString();
        // One run for each of the two rates, and one .mp4 from each run.
        EXPECT_EQ(text.count("GoP: 01 "), 2);
        EXPECT_EQ(QDir(folder).entryList({"*.mp4"}, QDir::Files).size(), 2);
    }
    // Every task's runs come together in one table.
    const BatchResult report = RunBatch(QStringList{"report", "--csv", Path("all.csv")} + folders);
    ASSERT_EQ(report.exitCode, 0) << report.err.toStdString();
    QFile csv(Path("all.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(csv.readAll()).split('\n', Qt::SkipEmptyParts);
    // The header line and 4 tasks times 2 rates.
    ASSERT_EQ(lines.size(), 1 + 8);
    for (int row = 0; row < 8; ++row) {
        // Rows follow the order in which the folders were passed, two for each task: rows 4 and 5
        // belong to tasks[2].
        const auto& task = tasks[row / 2];
        // The rate-distortion rows give the structure as --gop took it.
        EXPECT_TRUE(lines[row + 1].startsWith(Path(task.folder) + "," + task.sequence + ",1," +
                                              task.structure + ":4,"))
            << lines[row + 1].toStdString();
    }
}

TEST_F(ClusterRecipeTest, ATaskOutsideTheArrayIsRefusedAndWritesNothing) {
    // Ids start at 0, so 4 is the first one past the end. Bash arithmetic would take 1+1 as 2, a
    // valid id, so it has to be refused as text.
    const struct {
        const char* id;
        const char* says;
    } cases[] = {
        {"", "SLURM_ARRAY_TASK_ID is not set"},
        {"4", "task 4 is not among the 4 tasks"},
        {"-1", "\"-1\" is no task number"},
        {"1+1", "\"1+1\" is no task number"},
    };
    for (const auto& c : cases) {
        const ScriptResult result = Task(c.id);
        EXPECT_EQ(result.exitCode, 2) << c.id;
        EXPECT_TRUE(result.err.contains(c.says)) << result.err.toStdString();
        // The cases share one folder, so this holds only if none of the ids so far got as far as
        // creating results.
        EXPECT_FALSE(QDir(Path("results")).exists()) << c.id;
    }
}

}  // namespace
