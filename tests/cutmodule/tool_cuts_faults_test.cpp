// vaskelo-tool cuts list|add|remove|clear|sort under a full disk, failed syncs and closes, and
// kills: the tool ends with a clean error (never an abort), a reported success is stored, and
// the position database holds either the old or the new cut list, never part of a change.
// Another title's cuts are never touched.
#include "cutmodule/CutStore.h"
#include "playlist/PositionStore.h"
#include "playlist/SqliteDb.h"
#include "support/FaultInjection.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using Cuts = QList<std::tuple<int, int64_t, int64_t>>;

const QString kOther = QStringLiteral("/elsewhere/other.mp3");

struct ToolCutsFaultsTest : ::testing::Test {
    testsupport::ScratchHome home;
    QString file, db;
    QByteArray pristine;

    void SetUp() override {
        file = QFileInfo(home.path() + QStringLiteral("take.wav")).absoluteFilePath();
        db = home.path() + QStringLiteral("cuts.db");
        ASSERT_TRUE(testsupport::makeTone(file, 10));
        {
            PositionStore positions;
            ASSERT_TRUE(positions.createVaskeloTables(db));
            CutStore store(positions.db());
            // Cut 1 lies after cut 2, so sorting changes the numbers.
            ASSERT_TRUE(store.writeCutlist(file, 1, 44100 * 4 * 5, 44100 * 4 * 6));
            ASSERT_TRUE(store.writeCutlist(file, 2, 44100 * 4 * 1, 44100 * 4 * 2));
            ASSERT_TRUE(store.writeCutlist(kOther, 1, 0, 4096));
        }
        ASSERT_TRUE(sidecars().isEmpty());
        pristine = testsupport::readFile(db);
        ASSERT_FALSE(pristine.isEmpty());
    }

    // Puts the database back as it was before the command, with no journal beside it.
    void restore() {
        for (const QString& n : sidecars())
            QFile::remove(home.path() + n);
        ASSERT_TRUE(testsupport::writeFile(db, pristine));
    }
    QStringList sidecars() const {
        return QDir(home.path()).entryList({QStringLiteral("cuts.db-*")}, QDir::Files);
    }

    // The cut lists as the next program start reads them: SQLite rolls a journal left by a
    // killed run back first. Also checks that the file is a sound database.
    std::pair<Cuts, Cuts> state() {
        PositionStore positions;
        EXPECT_TRUE(positions.createVaskeloTables(db));
        SqliteStatement check(positions.db(), "PRAGMA integrity_check");
        EXPECT_TRUE(check.ok() && check.next());
        EXPECT_EQ(check.textAt(0), QStringLiteral("ok"));
        CutStore store(positions.db());
        auto read = [&](const QString& title) {
            Cuts out;
            for (const StoredCut& c : store.cuts(title))
                out.append({c.nr, c.start, c.stop});
            return out;
        };
        return {read(file), read(kOther)};
    }
};

} // namespace

TEST_F(ToolCutsFaultsTest, EveryFailurePointLeavesTheOldOrTheNewList) {
    const auto before = state();
    ASSERT_EQ(before.first.size(), 2);
    struct Case {
        QStringList args;
        qsizetype cutsAfter;
    } cases[] = {
        {{"cuts", "list", file}, 2},        {{"cuts", "add", file, "7", "8"}, 3},
        {{"cuts", "remove", file, "1"}, 1}, {{"cuts", "clear", file}, 0},
        {{"cuts", "sort", file}, 2},        {{"cuts", "sort", file, "--order", "1,2"}, 2},
    };
    for (const Case& c : cases) {
        const QStringList args = c.args + QStringList{"--db", db};
        SCOPED_TRACE(c.args.join(' ').toStdString());
        restore();
        testsupport::WriteCounts clean;
        auto r = testsupport::runWithFault(testsupport::toolPath(), args, {}, &clean);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const auto after = state();
        ASSERT_EQ(after.first.size(), c.cutsAfter);
        ASSERT_EQ(after.second, before.second);
        const bool changes = after != before;

        int refused = 0;
        for (const testsupport::Fault& f : testsupport::failurePoints(clean)) {
            SCOPED_TRACE(f.describe().toStdString());
            restore();
            r = testsupport::runWithFault(testsupport::toolPath(), args, f);
            const bool killed = f.kind == testsupport::Fault::KillAt ||
                                f.kind == testsupport::Fault::KillAfterBytes;
            if (!killed) {
                // An abort of a library would show as -1 here.
                ASSERT_TRUE(r.exitCode == 0 || r.exitCode == 1)
                    << r.exitCode << " " << r.err.toStdString();
                if (r.exitCode == 1) {
                    ++refused;
                    EXPECT_TRUE(r.err.startsWith("cuts ")) << r.err.toStdString();
                    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
                }
            }
            const auto now = state();
            if (r.exitCode == 0) {
                EXPECT_EQ(now, after) << "a reported success was not stored";
            } else {
                EXPECT_TRUE(now == before || now == after) << "part of a change was stored";
            }
        }
        // A change that writes has failure points that refuse it.
        if (changes) {
            EXPECT_GE(refused, 1);
        }
    }
}

// The cut commands only read and write the database, and decode and render open the "No sound"
// device: none of them reaches for the sound server, so a home without one (and without its
// client library's files) stays without them.
TEST_F(ToolCutsFaultsTest, CommandsWithoutSoundLeaveTheSoundServerAlone) {
    const QString raw = home.path() + QStringLiteral("out.raw");
    for (const QStringList& args :
         {QStringList{"cuts", "list", file, "--db", db},
          QStringList{"cuts", "add", file, "7", "8", "--db", db},
          QStringList{"cuts", "remove", file, "3", "--db", db},
          QStringList{"cuts", "sort", file, "--db", db},
          QStringList{"cuts", "clear", file, "--db", db},
          QStringList{"decode", file, "--seconds", "1", "--raw", raw},
          QStringList{"render", file, "--tempo", "10", "--seconds", "1", "--raw", raw}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const auto r = testsupport::run(testsupport::toolPath(), args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
    EXPECT_TRUE(QFileInfo(raw).size() > 0);
    EXPECT_FALSE(
        QFileInfo::exists(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/pulse")));
}
