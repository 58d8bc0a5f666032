// The main menu, the playlist and cover context menus, the tray menu, and the language
// switch that relabels all of them from the text table.
#include "app/u_main.h"
#include "base/IniFile.h"
#include "base/SettingsKeys.h"
#include "base/Texts.h"
#include "playlist/u_PlaylistView.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSystemTrayIcon>

namespace {

// Object name of a control or menu entry and the number of its text.
struct TextSlot {
    const char* name;
    int n;
};

// In the order the texts are applied: tag panel, menus and controls.
constexpr TextSlot kMainTexts[] = {
    {"Label1", 47},
    {"Label2", 48},
    {"Label3", 49},
    {"Label4", 50},
    {"Label5", 51},
    {"Label7", 53},
    {"Label8", 54},
    {"Label9", 55},
    {"Label10", 56},
    {"Label11", 58},
    {"btn_save", 60},
    {"Bildhinzufuegen", 62},
    {"Bildentfernen1", 63},
    {"BildinZwischenablagekopieren1", 64},
    {"BildausZwischenablageeinfgen1", 65},
    {"lbl_Titelsuche", 84},
    {"lbl_Lautstärke", 85},
    {"lbl_callEqualizer", 89},
    {"cb_Vordergrund", 91},
    {"btn_close", 93},
    {"Zeileentfernen1", 94},
    {"verschieben2", 95},
    {"alleauswählen", 96},
    {"alleabwählen", 97},
    {"Playlistespeichern1", 99},
    {"Playlisteladen1", 100},
    {"Listeleeren2", 101},
    {"Wiedergabe1", 105},
    {"Audiodateiladen1", 107},
    {"Playlisteladen2", 109},
    {"Playlistespeichern2", 110},
    {"Beenden1", 112},
    {"Einstellungen1", 114},
    {"Skinauswhlen1", 115},
    {"AudioCD_konvertieren", 117},
    {"wavmp3konvertieren1", 122},
    {"Hilfe2", 129},
    {"Hilfe3", 130},
    {"berVaskelo1", 131},
    {"selektierteTitelaufSpeichermediumspeichern1", 151},
    {"zumVerzeichniswechseln1", 152},
    {"WiedergabeOptionen1", 153},
    {"nachListe1", 154},
    {"Zufaellig1", 155},
    {"nuraktuelleZeile1", 156},
    {"wiederholen1", 157},
    {"Aussteuerungzeigen", 158},
    {"SchnittSpektrum1", 159},
    {"zumAufnahmeverzeichniswechseln", 160},
    {"Playlistedrucken1", 161},
    {"zumKovertierungsVerzeichniswechseln1", 162},
    {"copyTitletext", 185},
    {"copyDirectorytexttomemory", 186},
    {"MusikSuchverzeichnisffnen1", 187},
    {"Konvertierungsverzeichnisffnen1", 188},
    {"Aufnahmeverzeichnisffnen1", 189},
    {"mergeMp3", 194},
    {"Ansicht1", 196},
    {"Standardgroesse", 197},
    {"Titeländern", 201},
    {"TitelLöschen", 202},
    {"NummerierungimTitelentfernen1", 203},
    {"AmazonCoversuchen1", 204},
    {"kopieren1", 205},
    {"zumFavoritenOrdnerwechseln2", 206},
    {"einfuegen", 208},
    {"Listerwiederherstellen1", 209},
    {"Playlistedrucken2", 210},
    {"Effekte1", 212},
    {"SchneidModul1", 213},
    {"btn_save", 214},
    {"normalize_audiofile", 245},
    {"nachUpdatessuchen1", 252},
};

QString trailingBlanks(int n) {
    switch (n) {
    case 122:
        return QString(6, QLatin1Char(' '));
    case 197:
    case 204:
    case 203:
    case 201:
    case 202:
        return QString(3, QLatin1Char(' '));
    default:
        return {};
    }
}

} // namespace

QAction* TForm1::addEntry(QMenu* menu, const char* objectName, const QString& caption) {
    QAction* a = menu->addAction(caption);
    if (objectName)
        a->setObjectName(QString::fromUtf8(objectName));
    return a;
}

QMenu* TForm1::addSubMenu(QMenu* parent, const char* objectName, const QString& caption) {
    QMenu* m = parent ? parent->addMenu(caption) : menuBar()->addMenu(caption);
    m->setObjectName(QString::fromUtf8(objectName));
    m->menuAction()->setObjectName(QString::fromUtf8(objectName));
    return m;
}

void TForm1::buildMenus() {
    QMenu* datei = addSubMenu(nullptr, "Wiedergabe1", QStringLiteral("Datei"));
    datei->addSeparator()->setObjectName(QStringLiteral("CdDrivesEnd"));
    addEntry(datei, "Audiodateiladen1", QStringLiteral("Audiodatei laden"));
    addEntry(datei, "Aufnahmeverzeichnisffnen1", QStringLiteral("Aufnahmeverzeichnis Öffnen"));
    addEntry(datei, "Konvertierungsverzeichnisffnen1",
             QStringLiteral("zum Konvertierungs-Verzeichnis wechseln"));
    addEntry(datei, "zumFavoritenOrdnerwechseln2", QStringLiteral("zum FavoritenOrdner wechseln"));
    addEntry(datei, "MusikSuchverzeichnisffnen1", QStringLiteral("Musik-Suchverzeichnis öffnen"));
    datei->addSeparator();
    addEntry(datei, "Listerwiederherstellen1", QStringLiteral("Liste wiederherstellen"));
    addEntry(datei, "Playlisteladen2", QStringLiteral("Playliste laden"));
    addEntry(datei, "Playlistespeichern2", QStringLiteral("Playliste speichern"));
    addEntry(datei, "Playlistedrucken2", QStringLiteral("Playliste drucken"));
    datei->addSeparator();
    connect(addEntry(datei, "Beenden1", QStringLiteral("Beenden")), &QAction::triggered, this,
            &TForm1::ac_beenden);

    QMenu* extras = addSubMenu(nullptr, "Extras1", QStringLiteral("Extras"));
    addEntry(extras, "Einstellungen1", QStringLiteral("Einstellungen"));
    addEntry(extras, "Effekte1", QStringLiteral("Effekte"));
    addEntry(extras, "Skinauswhlen1", QStringLiteral("Skin auswählen"));
    QMenu* languages = addSubMenu(extras, "Languages1", QStringLiteral("Languages"));
    auto* group = new QActionGroup(this);
    German_ = addEntry(languages, "German1", QStringLiteral("German"));
    English_ = addEntry(languages, "English1", QStringLiteral("English"));
    for (QAction* a : {German_, English_}) {
        a->setCheckable(true);
        group->addAction(a);
    }
    connect(German_, &QAction::triggered, this, [this] { changeLanguage(1); });
    connect(English_, &QAction::triggered, this, [this] { changeLanguage(2); });
    addEntry(extras, "Equalizer1", QStringLiteral("Equalizer"));
    addEntry(extras, "SchneidModul1", QStringLiteral("Schneid-Modul"));
    QMenu* cd = addSubMenu(extras, "AudioCD_konvertieren", QStringLiteral("AudioCD konvertieren"));
    for (const char* f : {"wav", "mp3", "ogg", "flac"})
        addEntry(cd, nullptr, QStringLiteral("-> ") + QLatin1String(f))->setData(23);
    QMenu* conv = addSubMenu(extras, "wavmp3konvertieren1",
                             QStringLiteral("Markierte aus Liste konvertieren"));
    for (const char* f : {"wav", "flac", "ogg", "mp3", "wma"})
        addEntry(conv, nullptr, QLatin1String(f))->setData(25);
    addEntry(extras, "mergeMp3", QStringLiteral("mp3's zusammenfügen"))->setData(24);
    addEntry(extras, "Dateienregistrieren1", QStringLiteral("Dateien registrieren"))
        ->setVisible(false);

    QMenu* view = addSubMenu(nullptr, "Ansicht1", QStringLiteral("Ansicht"));
    connect(addEntry(view, "Standardgroesse", QStringLiteral("Standardgröße")), &QAction::triggered,
            this, &TForm1::StandardgroesseClick);
    addEntry(view, "Aussteuerungzeigen", QStringLiteral("Aussteuerung zeigen"))->setCheckable(true);

    QMenu* options =
        addSubMenu(nullptr, "WiedergabeOptionen1", QStringLiteral("Wiedergabe-Optionen"));
    for (auto [name, caption] :
         {std::pair{"nachListe1", "nach Liste"}, std::pair{"Zufaellig1", "zufällig"},
          std::pair{"nuraktuelleZeile1", "nur aktuelle Zeile"}})
        addEntry(options, name, QString::fromUtf8(caption))->setCheckable(true);
    options->addSeparator();
    addEntry(options, "wiederholen1", QStringLiteral("wiederholen"))->setCheckable(true);

    menuBar()
        ->addAction(QStringLiteral("Sound-Reset"))
        ->setObjectName(QStringLiteral("SoundReset1"));
    menuBar()
        ->addAction(QStringLiteral("Copyrights"))
        ->setObjectName(QStringLiteral("Copyrights1"));
    QMenu* help = addSubMenu(nullptr, "Hilfe2", QStringLiteral("Hilfe"));
    addEntry(help, "Hilfe3", QStringLiteral("Hilfe"));
    addEntry(help, "berVaskelo1", QStringLiteral("über Vaskelo"));
    addEntry(help, "ffmpegversion1", QStringLiteral("ffmpeg-version"));
    help->addSeparator();
    addEntry(help, "nachUpdatessuchen1", QStringLiteral("nach Updates suchen"));
}

void TForm1::buildListMenu() {
    listMenu_ = new QMenu(this);
    listMenu_->setObjectName(QStringLiteral("PopupMenu1"));
    QMenu* m = listMenu_;
    auto tagged = [&](const char* name, const QString& caption, int tag) {
        QAction* a = addEntry(m, name, caption);
        a->setData(tag);
        return a;
    };
    tagged("normalize_audiofile", QStringLiteral("normalize Audiofile"), 1);
    tagged("AmazonCoversuchen1", QStringLiteral("AmazonCover suchen"), 2);
    tagged("copyTitletext", QStringLiteral("copy Titletext to memory"), 3);
    tagged("copyDirectorytexttomemory", QStringLiteral("copy Directorytext to memory"), 4);
    m->addSeparator();
    tagged("NummerierungimTitelentfernen1", QStringLiteral("Nummerierung im Titel entfernen"), 5);
    tagged("Titeländern", QStringLiteral("Titel auf dem Computer  ändern"), 6)
        ->setShortcut(Qt::Key_F2);
    tagged("TitelLöschen", QStringLiteral("Titel auf dem Computer löschen"), 7)
        ->setToolTip(QStringLiteral("wird auch auf der Festplatte gelöscht"));
    m->addSeparator();
    tagged("Zeileentfernen1", QStringLiteral("Zeile(n) entfernen"), 8);
    tagged("verschieben2", QStringLiteral("verschieben"), 9);
    tagged("alleauswählen", QStringLiteral("alle auswählen"), 10);
    tagged("alleabwählen", QStringLiteral("alle abwählen"), 11);
    m->addSeparator();
    QMenu* medium = addSubMenu(m, "selektierteTitelaufSpeichermediumspeichern1",
                               QStringLiteral("selektierte Titel auf Speichermedium speichern"));
    medium->menuAction()->setData(12);
    addEntry(medium, "mitNummern1", QStringLiteral("mit Nummern"));
    addEntry(medium, "ohneNummern1", QStringLiteral("ohne Nummern"));
    tagged("zumVerzeichniswechseln1", QStringLiteral("zum Verzeichnis wechseln"), 14);
    tagged("zumAufnahmeverzeichniswechseln", QStringLiteral("Aufnahmeverzeichnis Öffnen"), 15);
    tagged("zumKovertierungsVerzeichniswechseln1",
           QStringLiteral("zum Konvertierungs-Verzeichnis wechseln"), 16);
    m->addSeparator();
    tagged("Playlistespeichern1", QStringLiteral("Playliste speichern"), 18);
    tagged("Playlisteladen1", QStringLiteral("Playliste laden"), 19);
    tagged("Playlistedrucken1", QStringLiteral("Playliste drucken"), 20);
    m->addSeparator();
    tagged("Listeleeren2", QStringLiteral("Liste leeren"), 21);
    inAktuellePlaylisteEinfgen =
        tagged("inAktuellePlaylisteEinfgen", QStringLiteral("in aktuelle Playliste einfügen"), 25);
    inAktuellePlaylisteEinfgen->setVisible(false);
    m->addSeparator();
    tagged("kopieren1", QStringLiteral("markierte aus Liste in Zwischenablage kopieren"), 26);
    tagged("einfuegen", QStringLiteral("in Liste einfügen"), 22);
    m->addSeparator();
    tagged("SchnittSpektrum1", QStringLiteral("Schneid-Modul"), 23);
    connect(tagged("TraySymbol1", QStringLiteral("TraySymbol"), 24), &QAction::triggered, this,
            &QWidget::close);
    connect(ListView, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        updateListMenu();
        listMenu_->popup(ListView->viewport()->mapToGlobal(p));
    });
}

void TForm1::buildTray() {
    TrayIcon1 = new QSystemTrayIcon(windowIcon(), this);
    TrayIcon1->setObjectName(QStringLiteral("TrayIcon1"));
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("TrayMenu"));
    addEntry(menu, "Pause1", QStringLiteral("Pause"));
    addEntry(menu, "Play1", QStringLiteral("Play"));
    menu->addSeparator();
    addEntry(menu, "Aufnahme1", QStringLiteral("Aufnahme"))->setCheckable(true);
    menu->addSeparator();
    connect(addEntry(menu, "show1", QStringLiteral("show")), &QAction::triggered, this,
            &TForm1::TrayIcon1Click);
    connect(addEntry(menu, "Beenden2", QStringLiteral("Beenden")), &QAction::triggered, this,
            &TForm1::ac_beenden);
    TrayIcon1->setContextMenu(menu);
    connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](auto reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            TrayIcon1Click();
    });
}

void TForm1::changeLanguage(int index) {
    German_->setChecked(index == 1);
    English_->setChecked(index == 2);
    Language = index;
    setIniInt(SettingsKeys::kSettings, SettingsKeys::kLanguage, index);
    SetLanguages(index);
}

void TForm1::SetLanguages(int /*index*/) {
    const int lang = effectiveLanguage(iniInt(SettingsKeys::kSettings, SettingsKeys::kLanguage, 1));
    auto text = [lang](int n) { return textFor(lang, n) + trailingBlanks(n); };

    Language = lang;
    ListView->retranslate();
    for (const TextSlot& slot : kMainTexts) {
        const QString name = QString::fromUtf8(slot.name);
        const QString t = text(slot.n);
        for (QAction* a : findChildren<QAction*>(name))
            a->setText(t);
        if (auto* w = findChild<QWidget*>(name)) {
            if (auto* l = qobject_cast<QLabel*>(w))
                l->setText(t);
            else if (auto* b = qobject_cast<QAbstractButton*>(w))
                b->setText(t);
            else if (auto* m = qobject_cast<QMenu*>(w))
                m->setTitle(t);
        }
    }
    German_->setChecked(lang == 1);
    English_->setChecked(lang == 2);
}
