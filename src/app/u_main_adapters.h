// Adapters between the main window and the playlist and play-control logic.
#pragma once

#include "app/u_main.h"
#include "playback/PlayControl.h"
#include "playlist/PlaylistModel.h"
#include "playlist/u_PlaylistUi.h"
#include "playlist/u_PlaylistView.h"
#include "tags/u_TagPanel.h"
#include "widgets/u_startform.h"

#include <QEvent>
#include <QProgressBar>
#include <functional>

// Forwards clicks on a label or the status bar to a handler.
class ClickFilter : public QObject {
public:
    // The parent owns the filter, so it is deleted together with the parent.
    ClickFilter(QObject* parent, std::function<void()> onClick)
        : QObject(parent), onClick_(std::move(onClick)) {}

protected:
    // Fires on a release of any mouse button over the watched object. It then returns the base
    // filter's answer, so the event is not consumed and still reaches that object.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonRelease)
            onClick_();
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> onClick_;
};

// The window's answers to the playlist commands' questions about the program's state.
class MainPlaylistUi : public WidgetPlaylistUi {
public:
    MainPlaylistUi(TForm1* form, QProgressBar* progress)
        : WidgetPlaylistUi(form, progress), form_(form) {}

    // Returns false while the window has no player yet, and likewise for the next two queries.
    bool isConverting() const override { return form_->player() && form_->player()->converting; }
    // The number is 1-based and playingRow is 0-based: with row 2 playing, only number 3 matches.
    bool isPlayingTrack(int number) const override {
        return form_->player() && form_->player()->isPlaying() &&
               form_->player()->playingRow() + 1 == number;
    }
    void stopPlayback() override {
        if (form_->player())
            form_->player()->stop();
    }
    // A negative maximum hides the gauge and shows only the caption. For example, -1 gives a busy
    // window without a count, while 10 shows a gauge ranging over 0..10.
    void busyStart(const QString& label, int maximum) override {
        Tstartform* b = form_->busyWindow(label);
        b->Gauge1->setVisible(maximum >= 0);
        if (maximum >= 0)
            b->Gauge1->setRange(0, maximum);
    }
    // Only a busy window that openBusyWindow returns gets the value; none is opened here.
    void busyValue(int value) override {
        // The count moves; the caption stays.
        if (Tstartform* b = form_->openBusyWindow())
            b->Gauge1->setValue(value);
    }
    void busyEnd() override { form_->hideBusyWindow(); }
    void clearTagPanel() override {
        if (form_->tagPanel())
            form_->tagPanel()->clearfrm_TagInfo();
    }

private:
    TForm1* form_;
};

// The list as play control sees it.
class MainTitleList : public ITitleList {
public:
    explicit MainTitleList(TForm1* form) : form_(form) {}
    int count() const override { return form_->playlist()->count(); }
    int selected() const override { return form_->playlist()->selected(); }
    // Besides selecting the row, the list view is scrolled so that the row sits in the centre.
    void select(int row) override {
        form_->playlist()->setSelected(row);
        form_->listView()->SetCenterFocus(row);
    }
    // Folder and name are handed out separately; callers join them themselves.
    QString folder(int row) const override { return form_->playlist()->row(row).folder; }
    QString fileName(int row) const override { return form_->playlist()->row(row).name; }

private:
    TForm1* form_;
};
