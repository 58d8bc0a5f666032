// The panel's fields in FLAC, Ogg, Opus and WMA files under the keys other programs use: what
// we write, mutagen and ffprobe read; what ffmpeg and mutagen write, we read; files written
// with older keys still show them and have them kept in step.
#include "field_fixtures.h"
#include "tagpanel_fixtures.h"
#include "tags/TagFields.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using fieldfix::kFields;

// One container under test. keys[i] is mutagen's name for kFields[i], so both arrays must keep the
// same order; the tests index them together with one i from 0 to 9.
struct Format {
    const char* ext;
    const char* keys[10];  // mutagen's key for each of kFields
    // Slots past a format's list are null: flac fills three, wma two. That is why the loop over
    // older skips null entries.
    const char* older[4];  // keys of earlier versions that a fresh file must not gain
    // Lower-cased because probeTags lower-cases every name it returns; for wma this is "wm/year",
    // for the Vorbis formats "date".
    const char* probeYear; // ffprobe's name for the year
};

// One brace list shared as the keys initializer of flac, ogg and opus, which all name the fields
// alike.
#define VORBIS_KEYS                                                                                \
    {                                                                                              \
        "title", "artist", "albumartist", "album", "date", "tracknumber", "genre", "comment",      \
            "composer", "copyright"                                                                \
    }
const Format kFormats[] = {
    {"flac", VORBIS_KEYS, {"lead artist", "recording studio or location", "description"}, "date"},
    {"ogg", VORBIS_KEYS, {"originalartist", "year", "track", "description"}, "date"},
    {"opus", VORBIS_KEYS, {"originalartist", "year", "track", "description"}, "date"},
    // ffmpeg reads the year under its own name only from its own key, "date".
    {"wma",
     {"Title", "Author", "WM/AlbumArtist", "WM/AlbumTitle", "WM/Year", "WM/TrackNumber", "WM/Genre",
      "Description", "WM/Composer", "Copyright"},
     {"WM/OriginalArtist", "date"},
     "wm/year"},
};
#undef VORBIS_KEYS

class FieldKeys : public ::testing::Test {
protected:
    void SetUp() override {
        if (!tpfix::haveMutagen())
            GTEST_SKIP() << "python3-mutagen is not installed";
        ASSERT_TRUE(dir_.isValid());
    }
    QString path(const QString& name) const { return dir_.filePath(name); }

    // The ASSERT here returns from this helper only; the calling test goes on to its next step. A
    // field missing from the set reads as an empty QString and fails the compare, naming the key.
    static void expectAllFields(const QString& file) {
        TagFieldSet set;
        QString error;
        ASSERT_TRUE(readTagFieldSet(file, &set, &error)) << error.toStdString();
        for (const auto& f : kFields)
            EXPECT_EQ(set.fields.value(f.key), QString::fromUtf8(f.value)) << f.key;
    }

    QTemporaryDir dir_;
};

// For each format: write all ten fields with our writer, then check that mutagen sees each under
// the expected key and that ffprobe sees each under its own name.
TEST_F(FieldKeys, WrittenByUsReadByMutagenAndFfprobe) {
    for (const Format& fmt : kFormats) {
        SCOPED_TRACE(fmt.ext);
        const QString file = path(QStringLiteral("ours.") + fmt.ext);
        ASSERT_TRUE(tpfix::makeAudio(file));
        TagWriteRequest req;
        req.set = fieldfix::allFields();
        QString error;
        ASSERT_TRUE(writeTagFieldSet(file, req, &error)) << error.toStdString();
        const QJsonObject keys = fieldfix::mutagenKeys(file);
        // fieldfix::one wraps the value in a one-element array, so a key holding the value twice,
        // or with a second value, fails as surely as a missing key.
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(keys.value(QLatin1String(fmt.keys[i])).toArray(),
                      fieldfix::one(kFields[i].value))
                << fmt.keys[i];
        for (const char* older : fmt.older) {
            if (older) {
                EXPECT_FALSE(keys.contains(QLatin1String(older))) << older;
            }
        }
        // probeTags merges container tags with audio-stream tags; for the Ogg formats the comments
        // show up on the stream.
        const QMap<QString, QString> probe = fieldfix::probeTags(file);
        for (const auto& f : kFields) {
            // The year is the only field whose ffprobe name depends on the format; every other
            // field uses the probe name from kFields.
            const char* name =
                QLatin1String(f.key) == QLatin1String("year") ? fmt.probeYear : f.probe;
            EXPECT_EQ(probe.value(name), QString::fromUtf8(f.value)) << name;
        }
    }
}

// The reverse direction, using two outside writers. ffmpeg gets ffprobe's names and picks its own
// per-format keys from the output extension; mutagen gets the exact keys from fmt.keys.
TEST_F(FieldKeys, WrittenByFfmpegAndMutagenReadByUs) {
    for (const Format& fmt : kFormats) {
        SCOPED_TRACE(fmt.ext);
        const QString byFfmpeg = path(QStringLiteral("ffmpeg.") + fmt.ext);
        QStringList args = {"-nostdin", "-v",    "error", "-y",
                            "-f",       "lavfi", "-i",    "sine=sample_rate=48000:duration=1"};
        for (const auto& f : kFields)
            args << "-metadata" << QString::fromUtf8(f.probe) + '=' + QString::fromUtf8(f.value);
        // The output path is appended last, after all -metadata pairs.
        const auto made = testsupport::run("ffmpeg", args << byFfmpeg);
        ASSERT_EQ(made.exitCode, 0) << made.err.constData();
        expectAllFields(byFfmpeg);

        const QString byMutagen = path(QStringLiteral("mutagen.") + fmt.ext);
        ASSERT_TRUE(tpfix::makeAudio(byMutagen));
        QJsonObject tags;
        for (int i = 0; i < 10; ++i)
            tags.insert(QLatin1String(fmt.keys[i]), QString::fromUtf8(kFields[i].value));
        ASSERT_TRUE(tpfix::mutagenWrite(byMutagen, QJsonObject{{"tags", tags}}));
        expectAllFields(byMutagen);
    }
}

TEST_F(FieldKeys, OlderKeysStillShowAndAreKeptInStep) {
    struct Older {
        const char* ext;
        const char* key; // as mutagen names it
        const char* field;
    };
    // Each older key paired with the panel field it stands for. The reader must show the field
    // from that key, and the writer must keep that key carrying the field's current value.
    const Older cases[] = {
        {"flac", "lead artist", "albumartist"},
        {"flac", "recording studio or location", "copyright"},
        {"flac", "description", "comment"},
        {"ogg", "originalartist", "albumartist"},
        {"ogg", "year", "year"},
        {"ogg", "track", "track"},
        {"ogg", "description", "comment"},
        {"opus", "description", "comment"},
        {"wma", "WM/OriginalArtist", "artist"},
        {"wma", "date", "year"},
    };
    for (const Older& c : cases) {
        SCOPED_TRACE(std::string(c.ext) + " " + c.key);
        const QString file = path(QStringLiteral("older.") + c.ext);
        // Every case reuses one path, so the previous case's file is removed so that each starts
        // from a fresh tone.
        QFile::remove(file);
        ASSERT_TRUE(tpfix::makeAudio(file));
        // The file carries only the older key, with the value "Old", and nothing under the current
        // key.
        ASSERT_TRUE(tpfix::mutagenWrite(
            file, QJsonObject{{"tags", QJsonObject{{QLatin1String(c.key), "Old"}}}}));
        TagFieldSet before;
        QString error;
        ASSERT_TRUE(readTagFieldSet(file, &before, &error)) << error.toStdString();
        EXPECT_EQ(before.fields.value(c.field), "Old");

        TagWriteRequest req;
        req.set = fieldfix::allFields();
        ASSERT_TRUE(writeTagFieldSet(file, req, &error)) << error.toStdString();
        // After writing all ten fields, the older key must hold the same value as the field now
        // does, e.g. "Band" under "lead artist" for albumartist.
        const QString now = req.set.value(c.field);
        EXPECT_EQ(fieldfix::mutagenKeys(file).value(QLatin1String(c.key)).toArray(),
                  QJsonArray{now});
        // Finds the kFields entry for this case's field so that ffprobe is asked under that
        // field's probe name.
        for (const auto& f : kFields) {
            if (QLatin1String(f.key) == QLatin1String(c.field)) {
                EXPECT_EQ(fieldfix::probeTags(file).value(f.probe), now);
            }
        }
        expectAllFields(file);

        // Clearing the field removes it under both keys, so the old key cannot show through.
        req.set = {{c.field, QString()}};
        ASSERT_TRUE(writeTagFieldSet(file, req, &error)) << error.toStdString();
        EXPECT_FALSE(fieldfix::mutagenKeys(file).contains(QLatin1String(c.key)));
        TagFieldSet after;
        ASSERT_TRUE(readTagFieldSet(file, &after, &error));
        // Cleared means absent from the set, not present with an empty value.
        EXPECT_FALSE(after.fields.contains(c.field));
    }
}

} // namespace
