// Conversion with the real tag transfer: the source's fields reach every tagged target
// format as mutagen reads them.
#include "base/Paths.h"
#include "base/Texts.h"
#include "conversion/FileConverter.h"
#include "conversion/PlaylistRows.h"
#include "playlist/PlaylistModel.h"
#include "support/TestSupport.h"
#include "tags/TagFields.h"
#include "tags/TagTransfer.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

namespace {

const char* const kTitleOf = R"PY(
import sys, mutagen
f = mutagen.File(sys.argv[1], easy=True)
tags = f.tags if f is not None else None
for key in ('title', 'Title'):
    if tags is not None and key in tags:
        print(str(tags[key][0]))
        break
)PY";

} // namespace

TEST(TaggedConversion, FieldsReachEveryTaggedFormat) {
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

    const QString source = home.path() + "Grüße & \"quotes\".mp3";
    ASSERT_TRUE(testsupport::makeTone(source, 1.0, 440, 44100, 2, {"-c:a", "libmp3lame"}));
    TagWriteRequest req;
    req.set = {{"title", QString::fromUtf8("Grüße")}, {"artist", "Band"}, {"album", "Disc"}};
    QString error;
    ASSERT_TRUE(writeTagFieldSet(source, req, &error)) << error.toStdString();

    FileConverter converter;
    converter.ui.confirm = [](const QString&) { return true; };
    for (const char* ext : {".mp3", ".flac", ".ogg", ".wma"}) {
        PlaylistModel model;
        model.append(rowForPath(source, "1"));
        model.setChecked(0, true);
        PlaylistRows rows(model);
        ASSERT_TRUE(converter.f_convert(QString::fromLatin1(ext), rows)) << ext;
        const QString target =
            ConvertDirectory + QString::fromUtf8("/Grüße & \"quotes\"") + QLatin1String(ext);
        ASSERT_TRUE(QFileInfo::exists(target)) << ext;
        EXPECT_EQ(testsupport::python3(kTitleOf, {target}), QString::fromUtf8("Grüße")) << ext;
    }
}
