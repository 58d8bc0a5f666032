#include "tags/u_TagPanel.h"

#include "base/Paths.h"
#include "base/Texts.h"
#include "tags/CoverArt.h"
#include "tags/TagTransfer.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <numeric>

namespace {

template <typename W> W* find(QWidget* window, const char* name) {
    return window->findChild<W*>(QString::fromLatin1(name));
}

QImage toImage(const RgbImage& rgb) {
    return QImage(reinterpret_cast<const uchar*>(rgb.pixels.constData()), rgb.width, rgb.height,
                  rgb.width * 3, QImage::Format_RGB888)
        .copy();
}

RgbImage toRgb(const QImage& image) {
    const QImage img = image.convertToFormat(QImage::Format_RGB888);
    RgbImage rgb;
    rgb.width = img.width();
    rgb.height = img.height();
    const int row = img.width() * 3;
    rgb.pixels.reserve(qsizetype(row) * img.height());
    for (int y = 0; y < img.height(); ++y)
        rgb.pixels.append(reinterpret_cast<const char*>(img.constScanLine(y)), row);
    return rgb;
}

void setPicture(QLabel* label, const QImage& image) {
    if (!label)
        return;
    if (image.isNull()) {
        label->clear();
        return;
    }
    const QSize box = label->size().isEmpty() ? QSize(225, 225) : label->size();
    label->setPixmap(
        QPixmap::fromImage(image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

} // namespace

TTagPanel::TTagPanel(QWidget* mainWindow) : QObject(mainWindow), window_(mainWindow) {
    pnl_Info = find<QWidget>(window_, "pnl_Info");
    Img_BigCover = find<QLabel>(window_, "Img_BigCover");
    Img_small = find<QLabel>(window_, "Img_small");
    PanelCover = find<QWidget>(window_, "PanelCover");
    PB_Textanzeige = find<QWidget>(window_, "PB_Textanzeige");
    edTagTitel = find<QLineEdit>(window_, "edTagTitel");
    edInterpret = find<QLineEdit>(window_, "edInterpret");
    edAlbuminterpret = find<QLineEdit>(window_, "edAlbuminterpret");
    edAlbum = find<QLineEdit>(window_, "edAlbum");
    edJahr = find<QLineEdit>(window_, "edJahr");
    edTrack = find<QLineEdit>(window_, "edTrack");
    cbGenre = find<QComboBox>(window_, "cbGenre");
    edKommentar = find<QLineEdit>(window_, "edKommentar");
    edLaenge = find<QLineEdit>(window_, "edLaenge");
    edBitrate = find<QLineEdit>(window_, "edBitrate");
    lbVBR = find<QLabel>(window_, "lbVBR");
    edKomponist = find<QLineEdit>(window_, "edKomponist");
    edCopyright = find<QLineEdit>(window_, "edCopyright");
    btn_save = find<QPushButton>(window_, "btn_save");
    if (pnl_Info && pnl_Info->maximumWidth() < QWIDGETSIZE_MAX)
        pnlInfoWidth_ = pnl_Info->maximumWidth();

    showMessage = [this](const QString& text) {
        QMessageBox::information(window_, QApplication::applicationName(), text);
    };
    openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    pickPictureFile = [this] {
        return QFileDialog::getOpenFileName(
            window_, QString(), QDir::homePath(),
            QString::fromUtf8("Alle unterstützten Formate (*.jpg *.jpeg)"));
    };

    if (btn_save)
        connect(btn_save, &QPushButton::clicked, this, &TTagPanel::btn_saveClick);
    const std::pair<const char*, void (TTagPanel::*)()> actions[] = {
        {"Bildhinzufuegen", &TTagPanel::BildhinzufuegenClick},
        {"Bildentfernen1", &TTagPanel::Bildentfernen1Click},
        {"BildinZwischenablagekopieren1", &TTagPanel::BildinZwischenablagekopieren1Click},
        {"BildausZwischenablageeinfgen1", &TTagPanel::BildausZwischenablageeinfgen1Click},
    };
    for (const auto& [name, handler] : actions)
        if (QAction* a = window_->findChild<QAction*>(QString::fromLatin1(name)))
            connect(a, &QAction::triggered, this, handler);
    for (QWidget* w : {static_cast<QWidget*>(Img_small), PanelCover})
        if (w) {
            w->installEventFilter(this);
            w->setCursor(Qt::PointingHandCursor);
        }
}

bool TTagPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease &&
        (watched == Img_small || watched == PanelCover)) {
        IMG_smallClick();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void TTagPanel::clear() {
    for (QLineEdit* e : {edTagTitel, edInterpret, edAlbuminterpret, edAlbum, edJahr, edTrack,
                         edKommentar, edLaenge, edBitrate, edKomponist, edCopyright})
        if (e)
            e->clear();
    if (cbGenre)
        cbGenre->setCurrentIndex(-1);
    bigImage_ = QImage();
    placeholder_ = false;
    setPicture(Img_BigCover, QImage());
    setPicture(Img_small, QImage());
}

void TTagPanel::showFields(const PanelFields& f) {
    const std::pair<QLineEdit*, const QString*> edits[] = {
        {edTagTitel, &f.title},     {edInterpret, &f.artist},   {edAlbuminterpret, &f.albumArtist},
        {edAlbum, &f.album},        {edJahr, &f.year},          {edTrack, &f.track},
        {edKommentar, &f.comment},  {edLaenge, &f.length},      {edBitrate, &f.bitrate},
        {edKomponist, &f.composer}, {edCopyright, &f.copyright}};
    for (const auto& [edit, text] : edits)
        if (edit)
            edit->setText(*text);
    if (lbVBR)
        lbVBR->setText(f.vbr);
    if (cbGenre) {
        if (cbGenre->count() == 0)
            cbGenre->addItem(QString());
        cbGenre->setItemText(0, f.genre);
        cbGenre->setCurrentIndex(f.selectGenre ? 0 : -1);
    }
}

PanelFields TTagPanel::shownFields() const {
    PanelFields f;
    const auto text = [](QLineEdit* e) { return e ? e->text() : QString(); };
    f.title = text(edTagTitel);
    f.artist = text(edInterpret);
    f.albumArtist = text(edAlbuminterpret);
    f.album = text(edAlbum);
    f.year = text(edJahr);
    f.track = text(edTrack);
    f.genre = cbGenre ? cbGenre->currentText() : QString();
    f.comment = text(edKommentar);
    f.length = text(edLaenge);
    f.bitrate = text(edBitrate);
    f.composer = text(edKomponist);
    f.copyright = text(edCopyright);
    return f;
}

QImage TTagPanel::placeholder() const {
    return QImage(effectiveLanguage(Language) == 2 ? QStringLiteral(":/tags/noPicture.png")
                                                   : QStringLiteral(":/tags/noCover.png"));
}

void TTagPanel::setCovers(const QImage& image) {
    bigImage_ = image;
    setPicture(Img_BigCover, image);
    setPicture(Img_small, image);
}

void TTagPanel::showCover(const QString& path) {
    const QByteArray bytes = coverart::shownCoverBytes(path);
    placeholder_ = !coverart::hasPictureData(bytes);
    if (placeholder_) {
        setCovers(placeholder());
        return;
    }
    // Only JPEG pictures are shown; anything else leaves both views empty.
    RgbImage rgb;
    setCovers(coverart::decodeJpeg(bytes, &rgb) ? toImage(rgb) : QImage());
}

void TTagPanel::showTitle(const QString& path) {
    if (!window_->isVisible())
        return;
    if (pnl_Info)
        pnl_Info->setEnabled(false);
    clear();
    currentFile_ = path;
    const QString format = tagpanel::panelFormat(path);
    if (path.isEmpty() || format.isEmpty())
        return;
    if (pnl_Info)
        pnl_Info->setEnabled(true);
    TagFieldSet set;
    set.format = format;
    QString error;
    if (!readTagFieldSet(path, &set, &error) && format != QLatin1String("mp3"))
        showMessage(tagpanel::loadErrorText(path, effectiveLanguage(Language)));
    set.format = format;
    showFields(tagpanel::fieldsFromSet(set));
    showCover(path);
    if (btn_save)
        btn_save->setEnabled(true);
}

void TTagPanel::titleOpened(const QString& path) {
    showTitle(path);
    show_IdTagLabel(path);
}

void TTagPanel::showCdTrack(const QString& rowText, const QString& album, const QString& year,
                            const QString& genre, qint64 lengthBytes) {
    if (pnl_Info)
        pnl_Info->setEnabled(false);
    clear();
    currentFile_.clear();
    const PanelFields f = tagpanel::cdTrackFields(rowText, album, year, genre, lengthBytes);
    if (cbGenre)
        cbGenre->clear();
    showFields(f);
}

void TTagPanel::refreshCover() {
    showTitle(currentFile_);
}

void TTagPanel::searchCover(const QString& path) {
    if (isBusy())
        return;
    openUrl(coverart::coverSearchUrl(QFileInfo(path).fileName()));
}

void TTagPanel::setRunningTitle(const QString& text) {
    runningTitle_ = text;
    emit runningTitleChanged(text);
    if (PB_Textanzeige)
        PB_Textanzeige->update();
}

void TTagPanel::show_IdTagLabel(const QString& path, const QString& cdRowText) {
    if (!cdRowText.isEmpty()) {
        setRunningTitle(cdRowText.trimmed());
        return;
    }
    QString artist, title;
    if (tagpanel::readRunningTitle(path, &artist, &title))
        setRunningTitle(tagpanel::runningText(artist, title));
    else
        setRunningTitle(path);
}

void TTagPanel::AddGenres(const QString& path) {
    if (!cbGenre)
        return;
    if (!QFileInfo::exists(path)) {
        showMessage(tagpanel::genreFileMissingText(path, AppPath));
        return;
    }
    QStringList lines;
    if (!tagpanel::readGenreFile(path, &lines)) {
        showMessage(tx(Tx::GenreFileNotFound));
        return;
    }
    cbGenre->addItems(lines);
}

bool TTagPanel::transferTags(const QString& inputFile, const QString& outputFile) {
    const TagTransferResult r = ::transferTags(inputFile, outputFile);
    if (r.loadFailed) {
        showMessage(r.error);
        return false;
    }
    if (!r.source.format.isEmpty())
        showFields(tagpanel::fieldsFromSet(r.source));
    return r.written;
}

void TTagPanel::btn_saveClick() {
    const QString format = tagpanel::panelFormat(currentFile_);
    if (format.isEmpty())
        return;
    const QString file = currentFile_;
    releaseFile(file);
    const QString entry0 = cbGenre && cbGenre->count() > 0 ? cbGenre->itemText(0) : QString();
    QString error;
    if (!writeTagFieldSet(file, tagpanel::saveRequest(format, shownFields(), entry0), &error)) {
        showMessage(error);
        return;
    }
    // The shown picture goes to the clipboard as before. A file without a cover gets the
    // placeholder; a file's own picture is left as it is, so repeated saves never
    // recompress it.
    if (!bigImage_.isNull())
        QApplication::clipboard()->setImage(bigImage_);
    if (placeholder_ && !bigImage_.isNull()) {
        const QByteArray jpeg = coverart::encodeJpeg(toRgb(bigImage_));
        if (!coverart::embedCover(file, jpeg, coverart::CoverOrigin::Clipboard, &error) &&
            format != QLatin1String("wma"))
            showMessage(error);
    }
    show_IdTagLabel(file);
    emit saved(file);
    afterCoverChange();
}

void TTagPanel::afterCoverChange() {
    showTitle(currentFile_);
    if (window_->isVisible())
        focusPlaylist();
}

void TTagPanel::BildhinzufuegenClick() {
    if (tagpanel::panelFormat(currentFile_).isEmpty() || isBusy())
        return;
    const QString picture = pickPictureFile();
    if (picture.isEmpty())
        return;
    TagPicture cover;
    QString error;
    if (!coverart::loadCoverFile(picture, &cover, &error)) {
        showMessage(error);
        return;
    }
    releaseFile(currentFile_);
    // WMA files take pictures from the clipboard only.
    if (!coverart::embedCover(currentFile_, cover.data, coverart::CoverOrigin::File, &error) &&
        tagpanel::panelFormat(currentFile_) != QLatin1String("wma"))
        showMessage(error);
    afterCoverChange();
}

void TTagPanel::Bildentfernen1Click() {
    if (tagpanel::panelFormat(currentFile_).isEmpty() || isBusy())
        return;
    releaseFile(currentFile_);
    QString error;
    switch (coverart::removeCover(currentFile_, &error)) {
    case coverart::RemoveResult::NoPicture:
        showMessage(currentFile_ + QLatin1Char('\n') + tx(Tx::NoPictureToRemove));
        return;
    case coverart::RemoveResult::Failed:
        showMessage(error);
        break;
    case coverart::RemoveResult::Removed:
    case coverart::RemoveResult::NotHandled:
        break;
    }
    afterCoverChange();
}

void TTagPanel::BildinZwischenablagekopieren1Click() {
    if (!bigImage_.isNull())
        QApplication::clipboard()->setImage(bigImage_);
}

void TTagPanel::BildausZwischenablageeinfgen1Click() {
    if (isBusy() || tagpanel::panelFormat(currentFile_).isEmpty())
        return;
    const QImage image = QApplication::clipboard()->image();
    if (image.isNull())
        return;
    const QByteArray jpeg = coverart::encodeJpeg(toRgb(image));
    if (jpeg.isEmpty())
        return;
    releaseFile(currentFile_);
    QString error;
    if (!coverart::embedCover(currentFile_, jpeg, coverart::CoverOrigin::Clipboard, &error))
        showMessage(error);
    afterCoverChange();
}

void TTagPanel::IMG_smallClick() {
    if (isBusy() || currentFile_.isEmpty() || !pnl_Info)
        return;
    const int target = pnl_Info->width() < pnlInfoWidth_ ? pnlInfoWidth_ : 1;
    if (pnl_Info->width() > pnlInfoWidth_)
        return;
    if (auto* splitter = qobject_cast<QSplitter*>(pnl_Info->parentWidget())) {
        // The splitter gives the freed width to the playlist and takes it back from it.
        pnl_Info->setMinimumWidth(target == 1 ? 1 : 0);
        QList<int> sizes = splitter->sizes();
        const int i = splitter->indexOf(pnl_Info);
        const int total = std::accumulate(sizes.begin(), sizes.end(), 0);
        sizes[i] = target;
        if (sizes.size() > 1)
            sizes[i == 0 ? 1 : 0] = total - target;
        splitter->setSizes(sizes);
    } else {
        pnl_Info->setFixedWidth(target);
    }
    storeSelectedRow();
    const QImage small = bigImage_;
    showTitle(currentFile_);
    if (bigImage_.isNull() && !small.isNull())
        setPicture(Img_small, small);
}
