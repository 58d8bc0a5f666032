// The tag panel of the main window: finds the panel's widgets by their object names, fills
// them for the selected title, saves them, shows the cover in the large and the small view
// and runs the cover menu, the thumbnail's fold and the web-shop cover search.
#pragma once

#include "tags/TagPanel.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

class TTagPanel : public QObject {
    Q_OBJECT
public:
    explicit TTagPanel(QWidget* mainWindow);

    // Clears and refills the panel and the cover for a file row (ShowPicture). Other file
    // types leave the panel empty and disabled.
    void showTitle(const QString& path);
    // A title started playing: the panel and the running title line for it.
    void titleOpened(const QString& path);
    // An audio CD track row: row text as the playlist shows it, the disc's album, year and
    // genre, and the track's length in bytes of CD audio. The panel stays disabled.
    void showCdTrack(const QString& rowText, const QString& album, const QString& year,
                     const QString& genre, qint64 lengthBytes);
    // clearfrm_TagInfo: every field, the genre selection and both cover views.
    void clear();
    // Shows the current file again (after a cover change, a normalisation, ...).
    void refreshCover();
    // Opens the web shop's cover search for a title in the browser.
    void searchCover(const QString& path);

    // The running title line's text (show_IdTagLabel). For a CD row give its text.
    void show_IdTagLabel(const QString& path, const QString& cdRowText = QString());
    QString runningTitle() const { return runningTitle_; }

    // Appends the genre file's lines to the genre list, with the messages when it fails.
    void AddGenres(const QString& path);
    // The tag transfer after a conversion, with the panel showing the source's fields.
    bool transferTags(const QString& inputFile, const QString& outputFile);

    // Handlers, public so that the window and tests can run them as the user would.
    void btn_saveClick();
    void BildhinzufuegenClick();
    void Bildentfernen1Click();
    void BildinZwischenablagekopieren1Click();
    void BildausZwischenablageeinfgen1Click();
    void IMG_smallClick();

    QString currentFile() const { return currentFile_; }
    // The picture the large view shows (the placeholder when the file has none).
    QImage bigCover() const { return bigImage_; }
    bool showsPlaceholder() const { return placeholder_; }

    // Hooks into the rest of the program; each has a working default.
    std::function<void(const QString& text)> showMessage;
    std::function<bool(const QUrl& url)> openUrl;
    std::function<QString()> pickPictureFile;
    // A recording or conversion is running: cover commands then do nothing.
    std::function<bool()> isBusy = [] { return false; };
    // Called before the file is rewritten, so that playback can let go of it.
    std::function<void(const QString& path)> releaseFile = [](const QString&) {};
    std::function<void()> focusPlaylist = [] {};
    // The thumbnail was clicked: the window stores the selected row ("itemindex").
    std::function<void()> storeSelectedRow = [] {};

signals:
    void runningTitleChanged(const QString& text);
    void saved(const QString& path);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showFields(const PanelFields& f);
    PanelFields shownFields() const;
    void showCover(const QString& path);
    void setCovers(const QImage& image);
    QImage placeholder() const;
    void afterCoverChange();
    void setRunningTitle(const QString& text);

    QWidget* window_;
    QWidget* pnl_Info = nullptr;
    QLabel* Img_BigCover = nullptr;
    QLabel* Img_small = nullptr;
    QWidget* PanelCover = nullptr;
    QWidget* PB_Textanzeige = nullptr;
    QLineEdit* edTagTitel = nullptr;
    QLineEdit* edInterpret = nullptr;
    QLineEdit* edAlbuminterpret = nullptr;
    QLineEdit* edAlbum = nullptr;
    QLineEdit* edJahr = nullptr;
    QLineEdit* edTrack = nullptr;
    QComboBox* cbGenre = nullptr;
    QLineEdit* edKommentar = nullptr;
    QLineEdit* edLaenge = nullptr;
    QLineEdit* edBitrate = nullptr;
    QLabel* lbVBR = nullptr;
    QLineEdit* edKomponist = nullptr;
    QLineEdit* edCopyright = nullptr;
    QPushButton* btn_save = nullptr;

    QString currentFile_;
    QString runningTitle_;
    QImage bigImage_;
    bool placeholder_ = false;
    int pnlInfoWidth_ = 320;
};
