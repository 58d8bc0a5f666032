// The playlist model as the rows of a batch command. Header only, so the conversion library
// does not depend on the playlist library; whoever uses it links both.
#pragma once

#include "conversion/ConvertRows.h"
#include "playlist/PlaylistModel.h"

class PlaylistRows : public ConvertRows {
public:
    explicit PlaylistRows(PlaylistModel& model) : model_(model) {}
    int count() const override { return model_.count(); }
    QString name(int row) const override { return model_.row(row).name; }
    QString folder(int row) const override { return model_.row(row).folder; }
    bool checked(int row) const override { return model_.row(row).checked; }
    void setChecked(int row, bool on) override { model_.setChecked(row, on); }

private:
    PlaylistModel& model_;
};
