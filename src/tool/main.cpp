// vaskelo-tool: the same logic as the program, from the command line.
#include "base/Version.h"
#include "tool/Commands.h"

#include <QCoreApplication>
#include <cstdio>
#include <functional>
#include <map>

void toolError(const QString& message) {
    std::fputs(message.toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
}

void toolPrint(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

namespace {

int usage() {
    toolError(QStringLiteral(
        "usage: vaskelo-tool --version | tags | decode | playlist | convert | order ..."));
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString cmd = args.takeFirst();
    if (cmd == QLatin1String("--version") || cmd == QLatin1String("version")) {
        toolPrint(GetCurrentVersion(false, true, true, true, true) + QLatin1Char('\n'));
        return 0;
    }
    const std::map<QString, std::function<int(const QStringList&)>> commands = {
        {QStringLiteral("tags"), runTags},         {QStringLiteral("decode"), runDecode},
        {QStringLiteral("playlist"), runPlaylist}, {QStringLiteral("convert"), runConvert},
        {QStringLiteral("order"), runOrder},
    };
    const auto it = commands.find(cmd);
    if (it == commands.end())
        return usage();
    return it->second(args);
}
