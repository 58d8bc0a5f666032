// Result codes of the MP3 tag and MPEG readers and writers; they never throw to the caller.
#pragma once

enum TMP3Error {
    MP3ERR_None,
    MP3ERR_NoFile,
    MP3ERR_FOpenCrt,
    MP3ERR_FOpenR,
    MP3ERR_FOpenRW,
    MP3ERR_FOpenW,
    MP3ERR_SRead,
    MP3ERR_SWrite,
    ID3ERR_Cache,
    ID3ERR_NoTag,
    ID3ERR_Invalid_Header,
    ID3ERR_Compression,
    ID3ERR_Unclassified,
    MPEGERR_NoFrame
};
