// Conversion with the real tag transfer: every tagged source format carries the ten fields and
// the cover into every tagged target format, as our reader and ffprobe read them.
#include "base/Paths.h"
#include "base/Texts.h"
#include "conversion/FileConverter.h"
#include "conversion/PlaylistRows.h"
#include "playlist/PlaylistModel.h"
#include "support/TestSupport.h"
#include "tags/TagFields.h"
#include "tags/TagTransfer.h"
#include "tags/field_fixtures.h"
#include "tags/tagpanel_fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

TEST(TaggedConversion, EverySourceCarriesFieldsAndCoverIntoEveryTarget) {
    static int argc = 1;
    static char name[] = "tagged_conversion_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;

    testsupport::ScratchHome home;
    AppPath = testsupport::buildDir() + "/";
    ffmpegpath = AppPath + "ffmpeg/";
    prgffmpeg = ffmpegpath + "ffmpeg";
    ConvertDirectory = home.path() + "converted";
    ASSERT_TRUE(QDir().mkpath(ConvertDirectory));
    Language = 2;

    const QByteArray cover = tpfix::jpegOf(32, 24);
    FileConverter converter;
    converter.ui.confirm = [](const QString&) { return true; };
    // The converter carries the tags over by itself, as in the window and the tool.
    for (const char* from : {"mp3", "flac", "ogg", "opus", "wma"}) {
        // A name that needs care on every command line.
        const QString base = QString::fromUtf8("Grüße & \"quotes\" ") + QLatin1String(from);
        const QString source = home.path() + base + QLatin1Char('.') + QLatin1String(from);
        ASSERT_TRUE(tpfix::makeAudio(source));
        TagWriteRequest req;
        req.set = fieldfix::allFields();
        req.cover = TagPicture{QStringLiteral("image/jpeg"), 3, QStringLiteral("front"), cover};
        QString error;
        ASSERT_TRUE(writeTagFieldSet(source, req, &error)) << error.toStdString();

        for (const char* to : {".mp3", ".flac", ".ogg", ".wma"}) {
            SCOPED_TRACE(std::string(from) + " to " + to);
            PlaylistModel model;
            model.append(rowForPath(source, "1"));
            model.setChecked(0, true);
            PlaylistRows rows(model);
            ASSERT_TRUE(converter.f_convert(QString::fromLatin1(to), rows));
            const QString target = ConvertDirectory + QLatin1Char('/') + base + QLatin1String(to);
            ASSERT_TRUE(QFileInfo::exists(target));

            TagFieldSet got;
            ASSERT_TRUE(readTagFieldSet(target, &got, &error)) << error.toStdString();
            const QMap<QString, QString> probe = fieldfix::probeTags(target);
            for (const auto& f : fieldfix::kFields) {
                const QString value = QString::fromUtf8(f.value);
                EXPECT_EQ(got.fields.value(f.key), value) << f.key;
                // In WMA ffprobe shows the year as "date" only where ffmpeg's own key holds it.
                if (QLatin1String(to) == QLatin1String(".wma") &&
                    QLatin1String(f.probe) == QLatin1String("date"))
                    EXPECT_EQ(probe.value("date", probe.value("wm/year")), value);
                else
                    EXPECT_EQ(probe.value(f.probe), value) << f.probe;
            }
            ASSERT_FALSE(got.pictures.isEmpty());
            EXPECT_EQ(got.pictures.first().data, cover);
        }
    }
}
