// Named ids for the numbered text table (resources/texts/texts.tsv). The numbers never change:
// a text is found as language x 1000 + number, and translators edit the table by number.
#pragma once

// X(name, number) for every text of the table.
#define VASKELO_TEXT_IDS(X)                                                                        \
    X(MusicFolderQuestion, 3)                                                                      \
    X(AddCoverWhenRipping, 6)                                                                      \
    X(AddTagsWhenRipping, 7)                                                                       \
    X(PlayAfterFileSelect, 8)                                                                      \
    X(FlacQuality, 9)                                                                              \
    X(SampleRate, 10)                                                                              \
    X(StereoMode, 11)                                                                              \
    X(EncoderSelection, 12)                                                                        \
    X(AudioInput, 14)                                                                              \
    X(RecordingVolume, 15)                                                                         \
    X(Mp3Group, 16)                                                                                \
    X(CbrBitrate, 17)                                                                              \
    X(Mp3VbrQuality, 18)                                                                           \
    X(Mp3EnableVbr, 19)                                                                            \
    X(OggVorbisGroup, 20)                                                                          \
    X(AverageBitrate, 21)                                                                          \
    X(OggVbrQuality, 22)                                                                           \
    X(OggEnableVbr, 23)                                                                            \
    X(SettingsCancel, 25)                                                                          \
    X(SaveEqualizerSettings, 26)                                                                   \
    X(TitleLabel, 47)                                                                              \
    X(ArtistLabel, 48)                                                                             \
    X(AlbumArtistLabel, 49)                                                                        \
    X(AlbumLabel, 50)                                                                              \
    X(YearLabel, 51)                                                                               \
    X(GenreLabel, 53)                                                                              \
    X(CommentLabel, 54)                                                                            \
    X(DurationLabel, 55)                                                                           \
    X(BitrateLabel, 56)                                                                            \
    X(ComposerLabel, 58)                                                                           \
    X(SaveTags, 60)                                                                                \
    X(AddPicture, 62)                                                                              \
    X(RemovePicture, 63)                                                                           \
    X(CopyPicture, 64)                                                                             \
    X(PastePicture, 65)                                                                            \
    X(SkinOk, 66)                                                                                  \
    X(SkinName, 67)                                                                                \
    X(SkinPreview, 68)                                                                             \
    X(SkinChooseHint, 72)                                                                          \
    X(SkinSelection, 73)                                                                           \
    X(MoveCancel, 76)                                                                              \
    X(MoveTo, 77)                                                                                  \
    X(Converting, 78)                                                                              \
    X(ConvertingTo, 79)                                                                            \
    X(TitleSearch, 84)                                                                             \
    X(Volume, 85)                                                                                  \
    X(EqualizerButton, 89)                                                                         \
    X(AlwaysOnTop, 91)                                                                             \
    X(ExitButton, 93)                                                                              \
    X(RemoveRows, 94)                                                                              \
    X(MoveRows, 95)                                                                                \
    X(SelectAll, 96)                                                                               \
    X(DeselectAll, 97)                                                                             \
    X(SavePlaylistInList, 99)                                                                      \
    X(LoadPlaylistInList, 100)                                                                     \
    X(ClearList, 101)                                                                              \
    X(FileMenu, 105)                                                                               \
    X(LoadAudioFile, 107)                                                                          \
    X(LoadPlaylistInMenu, 109)                                                                     \
    X(SavePlaylistInMenu, 110)                                                                     \
    X(ExitInMenu, 112)                                                                             \
    X(SettingsMenu, 114)                                                                           \
    X(SelectSkinMenu, 115)                                                                         \
    X(ConvertAudioCd, 117)                                                                         \
    X(ConvertSelected, 122)                                                                        \
    X(HelpMenu, 129)                                                                               \
    X(HelpEntry, 130)                                                                              \
    X(AboutEntry, 131)                                                                             \
    X(RecordingPage, 142)                                                                          \
    X(GeneralPage, 143)                                                                            \
    X(NothingSelected, 150)                                                                        \
    X(SaveToMedium, 151)                                                                           \
    X(OpenTitleFolder, 152)                                                                        \
    X(PlaybackOptions, 153)                                                                        \
    X(PlayInListOrder, 154)                                                                        \
    X(PlayRandom, 155)                                                                             \
    X(PlayCurrentRowOnly, 156)                                                                     \
    X(RepeatPlayback, 157)                                                                         \
    X(ShowLevelMeter, 158)                                                                         \
    X(CutModuleInList, 159)                                                                        \
    X(OpenRecordingFolderInList, 160)                                                              \
    X(PrintPlaylistInList, 161)                                                                    \
    X(OpenConversionFolderInList, 162)                                                             \
    X(RefreshDevices, 163)                                                                         \
    X(CutPasses, 164)                                                                              \
    X(CutModuleStillActive, 165)                                                                   \
    X(NoFilesWhileCdListed, 166)                                                                   \
    X(NoPlaylist, 167)                                                                             \
    X(LoadPlaylistTitle, 169)                                                                      \
    X(PleaseWait, 170)                                                                             \
    X(NoCutModuleWhileCd, 171)                                                                     \
    X(StartingMixer, 172)                                                                          \
    X(NotSupportedByWave, 173)                                                                     \
    X(FolderColumn, 175)                                                                           \
    X(NumberColumn, 176)                                                                           \
    X(TitleColumn, 177)                                                                            \
    X(NoPictureToRemove, 181)                                                                      \
    X(GenreFileNotFound, 182)                                                                      \
    X(CopyTitleText, 185)                                                                          \
    X(CopyFolderText, 186)                                                                         \
    X(OpenMusicFolder, 187)                                                                        \
    X(OpenConversionFolderInMenu, 188)                                                             \
    X(OpenRecordingFolderInMenu, 189)                                                              \
    X(MergedMp3File, 190)                                                                          \
    X(MergeMp3Files, 191)                                                                          \
    X(SelectedFilesAreMerged, 192)                                                                 \
    X(TargetFile, 193)                                                                             \
    X(MergeMp3Menu, 194)                                                                           \
    X(SaveMergedMp3As, 195)                                                                        \
    X(ViewMenu, 196)                                                                               \
    X(StandardSize, 197)                                                                           \
    X(LoadingPlaylist, 199)                                                                        \
    X(RenameOnDisk, 201)                                                                           \
    X(DeleteFromDisk, 202)                                                                         \
    X(RemoveNumbering, 203)                                                                        \
    X(SearchCover, 204)                                                                            \
    X(CopySelectedToClipboard, 205)                                                                \
    X(OpenFavoritesFolder, 206)                                                                    \
    X(InsertIntoList, 208)                                                                         \
    X(RestoreList, 209)                                                                            \
    X(PrintPlaylistInMenu, 210)                                                                    \
    X(EffectsMenu, 212)                                                                            \
    X(CutModuleMenu, 213)                                                                          \
    X(SaveTagsButton, 214)                                                                         \
    X(CutNumber, 215)                                                                              \
    X(NewCut, 216)                                                                                 \
    X(SaveCut, 217)                                                                                \
    X(DeleteCut, 218)                                                                              \
    X(DeleteAllCuts, 219)                                                                          \
    X(CutFrom, 220)                                                                                \
    X(CutTo, 221)                                                                                  \
    X(CurrentCut, 223)                                                                             \
    X(AllCuts, 224)                                                                                \
    X(CutVolume, 225)                                                                              \
    X(ArrangeCuts, 227)                                                                            \
    X(CutHelp, 228)                                                                                \
    X(PlayTitle, 229)                                                                              \
    X(GoToCutHint, 230)                                                                            \
    X(PlayTitleHint, 231)                                                                          \
    X(PlayCutHint, 232)                                                                            \
    X(PlayAllCutsHint, 233)                                                                        \
    X(FileManagerLocation, 234)                                                                    \
    X(RecordingRootFolder, 235)                                                                    \
    X(UseFileManager, 237)                                                                         \
    X(LoadLastPlaylist, 238)                                                                       \
    X(CloseToTray, 239)                                                                            \
    X(CheckForUpdatesAtStart, 240)                                                                 \
    X(JoinCuts, 241)                                                                               \
    X(SaveCutsAsFiles, 242)                                                                        \
    X(RemoveCutsFromFile, 243)                                                                     \
    X(OutputDevice, 244)                                                                           \
    X(NormalizeAudioFile, 245)                                                                     \
    X(CancelCutting, 246)                                                                          \
    X(InstallerDownloaded, 247)                                                                    \
    X(NewerVersion, 248)                                                                           \
    X(PresentVersion, 249)                                                                         \
    X(DownloadNow, 250)                                                                            \
    X(VersionIsCurrent, 251)                                                                       \
    X(CheckForUpdates, 252)                                                                        \
    X(NoCutsSaved, 253)                                                                            \
    X(LookingForUpdates, 254)                                                                      \
    X(NoHelpFile, 255)                                                                             \
    X(HelpFilePath, 256)                                                                           \
    X(CutHelpFilePath, 257)                                                                        \
    X(SortCuts, 258)                                                                               \
    X(CloseSortCuts, 259)                                                                          \
    X(CutNumberColumn, 260)                                                                        \
    X(LeaveCutModule, 261)                                                                         \
    X(EqualizerActive, 500)                                                                        \
    X(EqualizerSaved, 501)                                                                         \
    X(PresetNormal, 502)                                                                           \
    X(PresetBass, 503)                                                                             \
    X(PresetDance, 504)                                                                            \
    X(PresetClassic, 505)                                                                          \
    X(PresetRock, 506)                                                                             \
    X(PresetOwn, 507)                                                                              \
    X(PlaylistNotFound, 600)                                                                       \
    X(PlaylistUnreadable, 601)                                                                     \
    X(PlaylistSeemsEmpty, 602)                                                                     \
    X(PlaylistFileFilter, 603)                                                                     \
    X(NoTitlesWhileCd, 610)                                                                        \
    X(LoadingFolder, 611)                                                                          \
    X(BlankSearchQuestion, 612)                                                                    \
    X(BlankSearchTitle, 613)                                                                       \
    X(RemoveRowsQuestion, 614)                                                                     \
    X(DeleteFilesQuestion, 615)                                                                    \
    X(FileNotDeleted, 616)                                                                         \
    X(RenameQuestion, 617)                                                                         \
    X(NumberingQuestion, 618)                                                                      \
    X(ConfirmConversion, 620)                                                                      \
    X(SwitchToTarget, 621)                                                                         \
    X(CannotWriteTo, 622)                                                                          \
    X(CannotFind, 623)                                                                             \
    X(SameSourceAndTarget, 624)                                                                    \
    X(ConversionFailed, 625)                                                                       \
    X(ProcessCanceled, 626)                                                                        \
    X(ProcessDone, 627)                                                                            \
    X(ProgressPosition, 628)                                                                       \
    X(FileMissing, 630)                                                                            \
    X(CannotPlay, 631)                                                                             \
    X(NoTagInformation, 640)                                                                       \
    X(CannotLoad, 641)                                                                             \
    X(GenreFileMissing, 642)                                                                       \
    X(AboutText, 650)

enum class Tx : int {
#define VASKELO_TEXT_ID(name, number) name = number,
    VASKELO_TEXT_IDS(VASKELO_TEXT_ID)
#undef VASKELO_TEXT_ID
};

// Every id with its name, for checks of the table and messages that name a text.
struct NamedText {
    Tx id;
    const char* name;
};

inline constexpr NamedText kNamedTexts[] = {
#define VASKELO_TEXT_ID(name, number) {Tx::name, #name},
    VASKELO_TEXT_IDS(VASKELO_TEXT_ID)
#undef VASKELO_TEXT_ID
};
