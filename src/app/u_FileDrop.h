// Files dropped anywhere on the main window join the playlist as a drop on the list does.
#pragma once

class QWidget;
class TPlaylistView;

// Takes file drops on the window and on its text fields; text that is no file still drops into
// a field as text. Call after the window's fields exist.
void acceptFileDropsEverywhere(QWidget* window, TPlaylistView* list);
