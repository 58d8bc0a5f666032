// Decoding of every file type through FFmpeg, with sample-exact seeking: seek well before
// the target, decode, and drop samples up to it, using the frame timestamps relative to the
// first frame of a full decode.
// Opening costs one frame: the container's estimate stands for the length until a scan on a
// thread of its own (a second decoder over the same file) has measured the exact length and,
// for streams whose timestamps are only bit-rate guesses or milliseconds, noted the position
// and sample count of the packets without decoding them.
// A title is read only from the one regular file it names, through our own descriptor and
// a list of audio demuxers; nothing in a file can make FFmpeg open another file or the
// network (no playlist, concat or streaming demuxers, no protocols).
#include "audio/AllowedInput.h"
#include "audio/Decoder.h"
#include "audio/bass.h"
#include "base/RegularFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace audio {
namespace {

// Frames decoded before a seek target so that bit reservoirs, overlaps and predictors
// have settled; MP3 needs at least 11,520 samples.
constexpr int64_t kPreroll = 16384;

std::atomic<int64_t> seekRestarts{0};

// The regular file a decoder reads, handed to FFmpeg as its I/O so that no protocol is used.
class FileInput {
public:
    ~FileInput() { close(); }

    // 0, or a negative AVERROR.
    int open(const std::string& path) {
        close();
        fd_ = regularfile::openFd(path.c_str());
        if (fd_ < 0)
            return AVERROR(errno);
        constexpr int kBuffer = 1 << 16;
        auto* buffer = static_cast<unsigned char*>(av_malloc(kBuffer));
        if (buffer)
            io_ = avio_alloc_context(buffer, kBuffer, 0, this, &FileInput::read, nullptr,
                                     &FileInput::seek);
        if (!io_) {
            av_free(buffer);
            close();
            return AVERROR(ENOMEM);
        }
        return 0;
    }

    AVIOContext* io() const { return io_; }

    void close() {
        if (io_) {
            av_freep(&io_->buffer);
            avio_context_free(&io_);
        }
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    static int read(void* opaque, uint8_t* buf, int size) {
        const int fd = static_cast<FileInput*>(opaque)->fd_;
        ssize_t n;
        do
            n = ::read(fd, buf, size_t(size));
        while (n < 0 && errno == EINTR);
        if (n < 0)
            return AVERROR(errno);
        return n == 0 ? AVERROR_EOF : int(n);
    }

    static int64_t seek(void* opaque, int64_t offset, int whence) {
        const int fd = static_cast<FileInput*>(opaque)->fd_;
        if (whence & AVSEEK_SIZE) {
            struct stat st;
            return ::fstat(fd, &st) == 0 ? int64_t(st.st_size) : AVERROR(errno);
        }
        const off_t at = ::lseek(fd, off_t(offset), whence & ~AVSEEK_FORCE);
        return at < 0 ? AVERROR(errno) : int64_t(at);
    }

    int fd_ = -1;
    AVIOContext* io_ = nullptr;
};

// Refuses every file or address a demuxer asks for besides the title itself.
int refuseOtherFiles(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

// How the timestamps of decoded frames become sample positions.
enum class Clock {
    Exact,     // they count samples
    Quantized, // coarse (milliseconds) over frames of one fixed size: rounded to whole frames
    Counted,   // bit-rate guesses or milliseconds over frames of varying size: packets are
               // counted from the start and found again by their position
    Unknown,   // none of these: a seek decodes from the start
};

// A packet found by the scan: its byte position and, for counted streams, the sample count of
// all packets before it, else its own timestamp; `ts` is the container's own timestamp.
struct PacketMark {
    int64_t pos;
    int64_t at;
    int64_t ts;
    int64_t frames; // its own sample count (a parser may need the packet before it for that)
};

// What the scan learns, shared by a decoder and the thread that scans for it.
struct ScanResult {
    std::mutex mu;
    std::condition_variable changed;
    std::atomic<bool> cancel{false};
    bool marksDone = false; // the marks come first: a seek waits only for them
    bool finished = false;
    int64_t length = -1;
    std::vector<PacketMark> marks;
};

// Samples between two packet marks: a seek decodes at most this much more than its preroll.
constexpr int64_t kMarkSpacing = 8192;

class FfmpegDecoder : public Decoder {
public:
    explicit FfmpegDecoder(std::string path, const std::atomic<bool>* cancel = nullptr)
        : path_(std::move(path)), cancel_(cancel) {}
    ~FfmpegDecoder() override {
        if (scan_) {
            scan_->cancel = true;
            if (scanThread_.joinable())
                scanThread_.join();
        }
        close();
    }



    // Opens far enough to decode: demuxer, stream and codec, nothing read yet.
    int openInput() {
        close();
        int rc = input_.open(path_);
        if (rc < 0)
            return BASS_ERROR_FILEOPEN;
        fmt_ = avformat_alloc_context();
        if (!fmt_)
            return BASS_ERROR_MEM;
        fmt_->pb = input_.io();
        fmt_->io_open = refuseOtherFiles;
        AVDictionary* opts = nullptr;
        av_dict_set(&opts, "usetoc", "0", 0);
        av_dict_set(&opts, "format_whitelist", kAllowedDemuxers, 0);
        // Frees fmt_ and sets it to null on failure.
        rc = avformat_open_input(&fmt_, path_.c_str(), nullptr, &opts);
        av_dict_free(&opts);
        if (rc < 0)
            return BASS_ERROR_FILEFORM;
        if (avformat_find_stream_info(fmt_, nullptr) < 0)
            return BASS_ERROR_FILEFORM;
        const AVCodec* codec = nullptr;
        stream_ = av_find_best_stream(fmt_, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (stream_ < 0 || !codec)
            return stream_ == AVERROR_DECODER_NOT_FOUND ? BASS_ERROR_CODEC : BASS_ERROR_FILEFORM;
        for (unsigned i = 0; i < fmt_->nb_streams; ++i)
            if (int(i) != stream_)
                fmt_->streams[i]->discard = AVDISCARD_ALL;
        AVStream* st = fmt_->streams[stream_];
        clock_ = chooseClock();
        // Demuxers that find a time by reading every packet up to it (MP3 and ADTS without a
        // usable table of contents) are handed the scan's marks as their index.
        scanIndexes_ = clock_ == Clock::Exact && (std::strcmp(fmt_->iformat->name, "mp3") == 0 ||
                                                  std::strcmp(fmt_->iformat->name, "aac") == 0);
        byTime_ = std::strcmp(fmt_->iformat->name, "matroska,webm") == 0;
        // Counted packets carry our own sample counter as their timestamp.
        tsBase_ =
            clock_ == Clock::Counted ? AVRational{1, st->codecpar->sample_rate} : st->time_base;
        dec_ = avcodec_alloc_context3(codec);
        if (!dec_ || avcodec_parameters_to_context(dec_, st->codecpar) < 0)
            return BASS_ERROR_MEM;
        dec_->pkt_timebase = tsBase_;
        // AC-3 fills empty mantissas with noise; drawn per frame, a seek reproduces it.
        AVDictionary* codecOpts = nullptr;
        if (codec->id == AV_CODEC_ID_AC3 || codec->id == AV_CODEC_ID_EAC3)
            av_dict_set(&codecOpts, "cons_noisegen", "1", 0);
        if (frameThreads_) {
            dec_->thread_count = 0; // one per core
            dec_->thread_type = FF_THREAD_FRAME;
        }
        rc = avcodec_open2(dec_, codec, &codecOpts);
        av_dict_free(&codecOpts);
        if (rc < 0)
            return BASS_ERROR_CODEC;
        pkt_ = av_packet_alloc();
        frame_ = av_frame_alloc();
        if (!pkt_ || !frame_)
            return BASS_ERROR_MEM;
        // Matroska's block timestamps are whole milliseconds: its packets are counted by the
        // codec's parser where there is one, with a codec context of its own (the parser
        // reads the codec's headers and keeps state between packets).
        if (clock_ == Clock::Counted && byTime_ && (durations_ = av_parser_init(codec->id))) {
            parseCtx_ = avcodec_alloc_context3(nullptr);
            if (!parseCtx_ || avcodec_parameters_to_context(parseCtx_, st->codecpar) < 0)
                return BASS_ERROR_MEM;
            durations_->flags |= PARSER_FLAG_COMPLETE_FRAMES;
        }
        return BASS_OK;
    }

    int open() {
        int rc = openInput();
        if (rc != BASS_OK)
            return rc;
        // The first frame fixes rate, channels and the timestamp of sample 0.
        if (!decodeFrame())
            return BASS_ERROR_FILEFORM;
        rate_ = frame_->sample_rate;
        channels_ = frame_->ch_layout.nb_channels;
        if (rate_ <= 0 || channels_ <= 0 || channels_ > 32)
            return BASS_ERROR_FORMAT;
        firstPts_ = frame_->best_effort_timestamp;
        if (clock_ == Clock::Quantized)
            quantum_ = dec_->frame_size > 0 ? dec_->frame_size : frame_->nb_samples;
        convertFrame(0);
        pos_ = 0;
        length_ = estimateLength(fmt_->streams[stream_]);
        return BASS_OK;
    }

    // Opens on the container's estimate of the length and leaves the exact length (and the
    // packet marks of counted streams) to a scan on a thread of its own.
    int init(DecoderUse use) {
        frameThreads_ = use.onePass;
        const int rc = open();
        if (rc != BASS_OK)
            return rc;
        if (!use.measureLength)
            return BASS_OK;
        seekNeedsMarks_ = clock_ == Clock::Counted || scanIndexes_;
        marksFrom_ = prerollFor();
        scan_ = std::make_shared<ScanResult>();
        scanThread_ = std::thread(&FfmpegDecoder::scanTitle, path_, seekNeedsMarks_, scan_);
        return BASS_OK;
    }

    int rate() const override { return rate_; }
    int channels() const override { return channels_; }
    int64_t lengthFrames() const override {
        adoptScan();
        return length_;
    }
    bool lengthIsExact() const override {
        adoptScan();
        return lengthExact_;
    }
    void waitForExactLength() override { waitForScan(&ScanResult::finished); }
    // Only the scan's shared result is touched: another thread may be reading this decoder.
    bool seekWouldWait(int64_t frame) const override {
        if (!seekNeedsMarks_ || frame <= marksFrom_)
            return false;
        std::lock_guard lock(scan_->mu);
        return !scan_->marksDone;
    }
    void waitUntilSeekable(int64_t frame) const override {
        if (!seekNeedsMarks_ || frame <= marksFrom_)
            return;
        std::unique_lock lock(scan_->mu);
        scan_->changed.wait(lock, [&] { return scan_->marksDone; });
    }
    int64_t position() const override { return pos_; }

    int64_t read(float* out, int64_t frames) override {
        int64_t done = 0;
        while (done < frames) {
            const int64_t avail = pendingFrames() - pendingOff_;
            if (avail <= 0) {
                if (!nextBlock())
                    break;
                continue;
            }
            const int64_t n = std::min(avail, frames - done);
            std::memcpy(out + done * channels_, pending_.data() + pendingOff_ * channels_,
                        size_t(n * channels_) * sizeof(float));
            pendingOff_ += n;
            done += n;
            pos_ += n;
        }
        // What the decoder really delivers wins over every estimate.
        adoptScan();
        if (done < frames) {
            length_ = pos_;
            lengthExact_ = true;
        } else if (pos_ > length_) {
            length_ = pos_;
        }
        return done;
    }

    bool seek(int64_t target) override {
        if (target < 0)
            return false;
        if (target >= pendingStart_ && target < pendingStart_ + pendingFrames()) {
            pendingOff_ = target - pendingStart_;
            pos_ = target;
            return true;
        }
        if (target < pos_ || target - pos_ > 4 * kPreroll) {
            if (!seekBefore(target))
                return false;
        }
        return dropTo(target);
    }

private:
    int64_t pendingFrames() const { return int64_t(pending_.size()) / std::max(channels_, 1); }
    bool cancelled() const { return cancel_ && cancel_->load(std::memory_order_relaxed); }

    void close() {
        if (swr_)
            swr_free(&swr_);
        if (frame_)
            av_frame_free(&frame_);
        if (pkt_)
            av_packet_free(&pkt_);
        if (dec_)
            avcodec_free_context(&dec_);
        if (durations_) {
            av_parser_close(durations_);
            durations_ = nullptr;
        }
        if (parseCtx_)
            avcodec_free_context(&parseCtx_);
        if (fmt_)
            avformat_close_input(&fmt_);
        input_.close(); // after the demuxer, which reads through it until closed
        pending_.clear();
        pendingOff_ = 0;
        eof_ = false;
        flushed_ = false;
        counter_ = 0;
        expectPos_ = -1;
        indexFed_ = false;
    }

    Clock chooseClock() const {
        const std::string name = fmt_->iformat->name;
        auto among = [&](std::initializer_list<const char*> names) {
            return std::any_of(names.begin(), names.end(),
                               [&](const char* n) { return name == n; });
        };
        const AVCodecParameters* par = fmt_->streams[stream_]->codecpar;
        // Packets whose sample count is known without decoding, but whose timestamps are
        // bit-rate guesses (raw streams; an MP3 without a Xing or VBRI header) or wrong after a
        // seek (Musepack 8's seek table is off by one packet; AMR's demuxer reads up to the
        // time asked). AMR's decoder keeps averages over the whole stream, so its samples after
        // a seek differ from a full decode's by about 1e-6 (-120 dB) at the exact position;
        // decoding an hour of it from the start for each seek would take seconds.
        const bool counted =
            among({"ac3", "eac3", "dts", "dtshd", "truehd", "mlp", "mpc8", "amr"}) ||
            (name == "mp3" && fmt_->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE);
        if (counted)
            return par->sample_rate > 0 ? Clock::Counted : Clock::Unknown;
        if (among({"wav", "mp3", "flac", "ogg", "mov,mp4,m4a,3gp,3g2,mj2", "aac", "tta", "w64",
                   "aiff", "caf", "wv", "au", "ape"}))
            return Clock::Exact;
        // Millisecond time bases of ASF, FLV and Matroska over codecs with one frame size.
        const bool fixedFrames =
            par->codec_id == AV_CODEC_ID_WMAV1 || par->codec_id == AV_CODEC_ID_WMAV2 ||
            par->codec_id == AV_CODEC_ID_AAC || par->codec_id == AV_CODEC_ID_MP3 ||
            par->codec_id == AV_CODEC_ID_MP2 || par->codec_id == AV_CODEC_ID_AC3;
        if (among({"asf", "flv", "matroska,webm"}) && fixedFrames)
            return Clock::Quantized;
        // Matroska over other codecs (frames of varying size, PCM): counted by the codec's
        // parser or by the packet's size; a packet that tells neither leaves the title
        // without marks, and its seeks decode from the start.
        if (name == "matroska,webm" && par->sample_rate > 0)
            return Clock::Counted;
        // Tracker modules among them: they are rendered, not decoded, and the player's own
        // seek restores the song position but not the voices' state, so only rendering from
        // the start is exact.
        return Clock::Unknown;
    }

    int64_t estimateLength(AVStream* st) const {
        int64_t frames = 0;
        if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
            frames = av_rescale_q(st->duration, st->time_base, AVRational{1, rate_});
        else if (fmt_->duration != AV_NOPTS_VALUE && fmt_->duration > 0)
            frames =
                av_rescale_q(fmt_->duration, AVRational{1, AV_TIME_BASE}, AVRational{1, rate_});
        return std::max<int64_t>(frames, pendingFrames());
    }

    // Samples a packet of a counted stream decodes to, known without decoding it; 0 when
    // the packet does not say.
    int64_t packetFrames(const AVPacket* pkt) {
        const AVStream* st = fmt_->streams[stream_];
        const int rate = st->codecpar->sample_rate;
        if (durations_) {
            uint8_t* out = nullptr;
            int outSize = 0;
            durations_->duration = 0;
            av_parser_parse2(durations_, parseCtx_, &out, &outSize, pkt->data, pkt->size,
                             AV_NOPTS_VALUE, AV_NOPTS_VALUE, pkt->pos);
            return durations_->duration > 0 ? durations_->duration : 0;
        }
        // Matroska's durations are whole milliseconds too.
        if (pkt->duration > 0 && !byTime_)
            return av_rescale_q(pkt->duration, st->time_base, AVRational{1, rate});
        const int n = av_get_audio_frame_duration2(st->codecpar, pkt->size);
        return n > 0 ? n : 0;
    }

    // Where a byte seek finds a packet again: its own position, or for Musepack 8 the chunk
    // header before it ("AP" and the chunk's size, header included, as a 7-bit varint).
    int64_t seekPosition(const AVPacket* pkt) const {
        if (pkt->pos < 0 || std::strcmp(fmt_->iformat->name, "mpc8") != 0)
            return pkt->pos;
        for (int n = 1; n <= 8; ++n) {
            int len = 1;
            for (int64_t v = (int64_t(pkt->size) + 2 + n) >> 7; v; v >>= 7)
                ++len;
            if (len == n)
                return pkt->pos - 2 - n;
        }
        return -1;
    }

    // Gives a packet of a counted stream our sample counter as its timestamp.
    void stampCounted(AVPacket* pkt) {
        if (expectPos_ >= 0 && seekPosition(pkt) != expectPos_)
            markMissed_ = true;
        expectPos_ = -1;
        const int64_t known = markFrames_;
        markFrames_ = 0;
        int64_t n = packetFrames(pkt); // also when known: the parser learns from every packet
        if (known > 0)
            n = known;
        if (n <= 0)
            markMissed_ = true;
        pkt->pts = pkt->dts = counter_;
        pkt->duration = n;
        counter_ += n;
    }

    // Decodes the next frame into frame_; false at the end or on an unrecoverable error.
    bool decodeFrame() {
        int errors = 0;
        for (;;) {
            if (cancelled())
                return false;
            int rc = avcodec_receive_frame(dec_, frame_);
            if (rc == 0)
                return true;
            if (rc == AVERROR_EOF)
                return false;
            if (rc != AVERROR(EAGAIN)) {
                if (++errors > 1000)
                    return false;
                continue;
            }
            if (eof_) {
                if (flushed_)
                    return false;
                flushed_ = true;
                avcodec_send_packet(dec_, nullptr);
                continue;
            }
            rc = av_read_frame(fmt_, pkt_);
            if (rc < 0) {
                eof_ = true;
                continue;
            }
            if (pkt_->stream_index == stream_ && skipBeforeMark(pkt_)) {
                av_packet_unref(pkt_);
                continue;
            }
            if (pkt_->stream_index == stream_) {
                if (clock_ == Clock::Counted)
                    stampCounted(pkt_);
                // Broken packets are skipped, as the ffmpeg command line does.
                if (avcodec_send_packet(dec_, pkt_) < 0 && ++errors > 1000) {
                    av_packet_unref(pkt_);
                    return false;
                }
            }
            av_packet_unref(pkt_);
        }
    }

    // Converts frame_ to interleaved float into pending_, starting at stream frame `start`.
    bool convertFrame(int64_t start) {
        const int n = frame_->nb_samples;
        pendingStart_ = start;
        pendingOff_ = 0;
        pending_.clear();
        if (n <= 0)
            return true;
        if (frame_->ch_layout.nb_channels != channels_ || frame_->sample_rate != rate_)
            return false; // a stream that changes shape midway is cut off there
        if (!swr_ || frame_->format != swrFormat_) {
            if (swr_)
                swr_free(&swr_);
            AVChannelLayout layout;
            av_channel_layout_copy(&layout, &frame_->ch_layout);
            if (swr_alloc_set_opts2(&swr_, &layout, AV_SAMPLE_FMT_FLT, rate_, &layout,
                                    AVSampleFormat(frame_->format), rate_, 0, nullptr) < 0 ||
                swr_init(swr_) < 0) {
                av_channel_layout_uninit(&layout);
                return false;
            }
            av_channel_layout_uninit(&layout);
            swrFormat_ = frame_->format;
        }
        pending_.resize(size_t(n) * size_t(channels_));
        uint8_t* outPtr = reinterpret_cast<uint8_t*>(pending_.data());
        const int got =
            swr_convert(swr_, &outPtr, n, const_cast<const uint8_t**>(frame_->extended_data), n);
        pending_.resize(size_t(std::max(got, 0)) * size_t(channels_));
        return true;
    }

    bool nextBlock() {
        const int64_t start = pendingStart_ + pendingFrames();
        if (!decodeFrame()) {
            pending_.clear();
            pendingStart_ = start;
            pendingOff_ = 0;
            return false;
        }
        // Rounded timestamps must keep agreeing with the samples counted; a stream whose
        // frames do not line up is sought by decoding from the start instead.
        if (clock_ == Clock::Quantized && !quantBroken_ && !flushed_ &&
            (frameIndexFromPts() != start || frame_->nb_samples % quantum_ != 0))
            quantBroken_ = true;
        if (!convertFrame(start)) {
            pending_.clear();
            return false;
        }
        return true;
    }

    int64_t frameIndexFromPts() const {
        const int64_t ts = frame_->best_effort_timestamp;
        if (ts == AV_NOPTS_VALUE || firstPts_ == AV_NOPTS_VALUE)
            return -1;
        const int64_t idx = av_rescale_q(ts - firstPts_, tsBase_, AVRational{1, rate_});
        if (clock_ != Clock::Quantized || quantum_ <= 0)
            return idx;
        return std::llround(double(idx) / double(quantum_)) * quantum_;
    }

    bool restartFromBeginning() {
        if (!cancel_) // the scan's own decoders are not seeks anybody waits for
            seekRestarts.fetch_add(1, std::memory_order_relaxed);
        const int64_t len = length_;
        const int64_t first = firstPts_;
        if (open() != BASS_OK)
            return false;
        length_ = len; // the measured length, not the container's estimate
        firstPts_ = first;
        return true;
    }

    int64_t prerollFor() const {
        int64_t preroll = std::max<int64_t>(kPreroll, dec_->seek_preroll * 2);
        if (dec_->codec_id == AV_CODEC_ID_OPUS)
            preroll = std::max<int64_t>(preroll, rate_); // SILK/CELT state needs time to settle
        return preroll;
    }

    // Positions the decoder on a frame that starts at or before `target` with a known index.
    bool seekBefore(int64_t target) {
        adoptScan();
        const int64_t from = target - prerollFor();
        if (from <= 0) // near the start: nothing to find, and no reason to wait for the marks
            return restartFromBeginning();
        if (scanIndexes_) {
            if (!marksReady_)
                waitForScan(&ScanResult::marksDone);
            if (!indexFed_) {
                for (const PacketMark& m : marks_)
                    av_add_index_entry(fmt_->streams[stream_], m.pos, m.at, 0, 0, AVINDEX_KEYFRAME);
                indexFed_ = true;
            }
        }
        if (clock_ == Clock::Counted)
            return seekToMark(from) || restartFromBeginning();
        const bool timed = clock_ == Clock::Exact || (clock_ == Clock::Quantized && !quantBroken_);
        int64_t earlier = 0; // how much before `from` the demuxer is asked for
        for (int attempt = 0; attempt < 6 && timed && firstPts_ != AV_NOPTS_VALUE; ++attempt) {
            const int64_t ask = from - earlier;
            if (ask <= 0)
                break;
            const int64_t ts = firstPts_ + av_rescale_q(ask, AVRational{1, rate_}, tsBase_);
            if (av_seek_frame(fmt_, stream_, ts, AVSEEK_FLAG_BACKWARD) < 0)
                break;
            if (startedAtOrBefore(from))
                return true;
            // Landed too late (a coarse index, or ASF's packets, which it finds at or after
            // the time asked): ask for earlier.
            earlier = 2 * earlier + prerollFor();
        }
        // Timestamps that cannot be used, or a target near the start: decode from the start.
        return restartFromBeginning();
    }

    // After the demuxer has moved: decodes the first frame and takes it when its index is
    // known and not after `from`.
    bool startedAtOrBefore(int64_t from) {
        avcodec_flush_buffers(dec_);
        eof_ = false;
        flushed_ = false;
        if (!decodeFrame() || markMissed_)
            return false;
        const int64_t idx = frameIndexFromPts();
        if (idx < 0 || idx > from || !convertFrame(idx))
            return false;
        pos_ = idx;
        return true;
    }

    bool dropTo(int64_t target) {
        for (;;) {
            const int64_t end = pendingStart_ + pendingFrames();
            if (target < end && target >= pendingStart_) {
                pendingOff_ = target - pendingStart_;
                pos_ = target;
                return true;
            }
            if (!nextBlock()) {
                pos_ = pendingStart_;
                return target == pos_;
            }
        }
    }

    // Counted streams: the last packet mark at or before `from`, found again by its byte
    // position; the marks come from the scan, which a seek waits for. A codec whose first
    // frame after a flush comes out of the packet after it (Vorbis) may start a little late:
    // then the mark before is taken.
    bool seekToMark(int64_t from) {
        if (from <= 0)
            return false;
        if (!marksReady_)
            waitForScan(&ScanResult::marksDone);
        const int64_t wanted = from + firstPts_;
        auto it = std::upper_bound(marks_.begin(), marks_.end(), wanted,
                                   [](int64_t v, const PacketMark& m) { return v < m.at; });
        for (int attempt = 0; attempt < 2 && it != marks_.begin(); ++attempt) {
            --it;
            if (startAtMark(*it, from))
                return true;
        }
        return false;
    }

    bool startAtMark(const PacketMark& mark, int64_t from) {
        // Matroska is found by its timestamps and then read forward to the packet; a byte
        // position inside a cluster is not a place its demuxer can start from.
        if (byTime_) {
            if (av_seek_frame(fmt_, stream_, mark.ts, AVSEEK_FLAG_BACKWARD) < 0)
                return false;
            skipTo_ = mark;
        } else if (av_seek_frame(fmt_, stream_, mark.pos, AVSEEK_FLAG_BYTE) < 0) {
            return false;
        }
        counter_ = mark.at;
        expectPos_ = mark.pos;
        markFrames_ = mark.frames;
        markMissed_ = false;
        const bool ok = startedAtOrBefore(from);
        markMissed_ = false;
        skipTo_.pos = -1;
        return ok;
    }

    // After a seek by time: drops the packets before the mark unread by the decoder; a
    // packet past it means the demuxer landed after the mark.
    bool skipBeforeMark(const AVPacket* pkt) {
        if (skipTo_.pos < 0)
            return false;
        const bool before =
            pkt->pos < skipTo_.pos && (pkt->pts == AV_NOPTS_VALUE || pkt->pts <= skipTo_.ts);
        if (!before && pkt->pos != skipTo_.pos)
            markMissed_ = true;
        if (!before)
            skipTo_.pos = -1;
        return before;
    }

    // The scan's side: notes a mark every kMarkSpacing samples, reading packets only.
    // Returns no marks when a packet does not tell its position, sample count or timestamp.
    std::vector<PacketMark> collectMarks() {
        std::vector<PacketMark> marks;
        int64_t count = 0;
        int64_t lastMark = -kMarkSpacing;
        int64_t lastPos = -1;
        while (!cancelled() && av_read_frame(fmt_, pkt_) >= 0) {
            if (pkt_->stream_index == stream_) {
                const int64_t n = packetFrames(pkt_);
                const int64_t pos = seekPosition(pkt_);
                const int64_t at = clock_ == Clock::Counted ? count : pkt_->pts;
                if (n <= 0 || pos < 0 || at == AV_NOPTS_VALUE ||
                    (byTime_ && pkt_->pts == AV_NOPTS_VALUE)) {
                    av_packet_unref(pkt_);
                    return {};
                }
                // Laced Matroska packets share their block's position: only the first of
                // a block can be found again.
                if (count - lastMark >= kMarkSpacing && pos != lastPos) {
                    marks.push_back({pos, at, pkt_->pts, n});
                    lastMark = count;
                }
                count += n;
                lastPos = pos;
            }
            av_packet_unref(pkt_);
        }
        return cancelled() ? std::vector<PacketMark>{} : marks;
    }

    // The scan's side: decodes the tail (or, without usable timestamps, everything) to
    // find the exact length; -1 when cancelled or nothing decodes.
    int64_t measureLength() {
        const int64_t estimate = length_;
        if (clock_ != Clock::Unknown && estimate > 8 * kPreroll &&
            !seekBefore(estimate - 4 * kPreroll))
            return -1;
        while (nextBlock()) {
        }
        if (cancelled() || pendingStart_ <= 0)
            return -1;
        return pendingStart_;
    }

    static void scanTitle(std::string path, bool wantMarks, std::shared_ptr<ScanResult> result) {
        std::vector<PacketMark> marks;
        if (wantMarks) {
            FfmpegDecoder counter(path, &result->cancel);
            if (counter.openInput() == BASS_OK)
                marks = counter.collectMarks();
        }
        {
            std::lock_guard lock(result->mu);
            result->marks = marks;
            result->marksDone = true;
        }
        result->changed.notify_all();
        int64_t length = -1;
        if (!result->cancel) {
            FfmpegDecoder tail(path, &result->cancel);
            if (tail.open() == BASS_OK) {
                tail.marks_ = marks;
                tail.marksReady_ = true;
                length = tail.measureLength();
            }
        }
        {
            std::lock_guard lock(result->mu);
            result->length = length;
            result->finished = true;
        }
        result->changed.notify_all();
    }

    void waitForScan(bool ScanResult::*stage) {
        if (scan_) {
            std::unique_lock lock(scan_->mu);
            scan_->changed.wait(lock, [&] { return (*scan_).*stage; });
        }
        adoptScan();
    }

    // Takes over what the scan has found so far, each part once.
    void adoptScan() const {
        if (adopted_ || !scan_)
            return;
        std::lock_guard lock(scan_->mu);
        if (scan_->marksDone && !marksReady_) {
            marks_ = std::move(scan_->marks);
            marksReady_ = true;
        }
        if (!scan_->finished)
            return;
        adopted_ = true;
        if (!lengthExact_ && scan_->length > 0) {
            length_ = scan_->length;
            lengthExact_ = true;
        }
    }

    std::string path_;
    bool frameThreads_ = false;
    const std::atomic<bool>* cancel_ = nullptr; // set on the scan's own decoders
    FileInput input_;
    AVFormatContext* fmt_ = nullptr;
    AVCodecContext* dec_ = nullptr;
    SwrContext* swr_ = nullptr;
    int swrFormat_ = -1;
    AVPacket* pkt_ = nullptr;
    AVFrame* frame_ = nullptr;
    int stream_ = -1;
    int rate_ = 0;
    int channels_ = 0;
    mutable int64_t length_ = 0;
    mutable bool lengthExact_ = false;
    int64_t pos_ = 0;
    int64_t firstPts_ = AV_NOPTS_VALUE;
    Clock clock_ = Clock::Unknown;
    AVRational tsBase_{1, 1};
    int64_t quantum_ = 0;
    bool quantBroken_ = false;
    int64_t counter_ = 0;    // counted streams: samples of the packets read so far
    int64_t expectPos_ = -1; // counted streams: where the next packet must start after a seek
    bool markMissed_ = false;
    int64_t markFrames_ = 0;        // counted streams: the sample count of the mark sought
    PacketMark skipTo_{-1, 0, 0, 0}; // counted streams sought by time: the packet to read up to
    bool byTime_ = false;
    AVCodecContext* parseCtx_ = nullptr;
    AVCodecParserContext* durations_ = nullptr; // sample counts the container does not give
    bool scanIndexes_ = false;
    bool seekNeedsMarks_ = false; // these two are set once before the decoder is shared
    int64_t marksFrom_ = 0;       // a seek to a frame up to this one decodes from the start
    bool indexFed_ = false; // the demuxer has the marks in its index
    mutable std::vector<PacketMark> marks_;
    mutable bool marksReady_ = false;
    mutable bool adopted_ = false;
    std::shared_ptr<ScanResult> scan_;
    std::thread scanThread_;
    std::vector<float> pending_;
    int64_t pendingStart_ = 0;
    int64_t pendingOff_ = 0;
    bool eof_ = false;
    bool flushed_ = false;
};

} // namespace

int64_t seekRestartCount() {
    return seekRestarts.load(std::memory_order_relaxed);
}

std::unique_ptr<Decoder> openFfmpegDecoder(const std::string& path, int& error, DecoderUse use) {
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    auto dec = std::make_unique<FfmpegDecoder>(path);
    error = dec->init(use);
    if (error != BASS_OK)
        return nullptr;
    return dec;
}

} // namespace audio
