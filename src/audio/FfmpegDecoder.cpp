// Decoding of every file type through FFmpeg, with sample-exact seeking: seek well before
// the target, decode, and drop samples up to it, using the frame timestamps relative to the
// first frame of a full decode.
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
#include <cerrno>
#include <cstring>
#include <iterator>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace audio {
namespace {

// Frames decoded before a seek target so that bit reservoirs, overlaps and predictors
// have settled; MP3 needs at least 11,520 samples.
constexpr int64_t kPreroll = 16384;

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

class FfmpegDecoder : public Decoder {
public:
    explicit FfmpegDecoder(std::string path) : path_(std::move(path)) {}
    ~FfmpegDecoder() override { close(); }

    int open() {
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
        dec_ = avcodec_alloc_context3(codec);
        if (!dec_ || avcodec_parameters_to_context(dec_, st->codecpar) < 0)
            return BASS_ERROR_MEM;
        dec_->pkt_timebase = st->time_base;
        if (avcodec_open2(dec_, codec, nullptr) < 0)
            return BASS_ERROR_CODEC;
        pkt_ = av_packet_alloc();
        frame_ = av_frame_alloc();
        if (!pkt_ || !frame_)
            return BASS_ERROR_MEM;
        // The first frame fixes rate, channels and the timestamp of sample 0.
        if (!decodeFrame())
            return BASS_ERROR_FILEFORM;
        rate_ = frame_->sample_rate;
        channels_ = frame_->ch_layout.nb_channels;
        if (rate_ <= 0 || channels_ <= 0 || channels_ > 32)
            return BASS_ERROR_FORMAT;
        firstPts_ = frame_->best_effort_timestamp;
        trustPts_ = timestampsAreExact();
        convertFrame(0);
        pos_ = 0;
        length_ = estimateLength(st);
        return BASS_OK;
    }

    // Opens, then measures the exact decoded length: container durations are off by encoder
    // padding (MP3, AAC, Opus) or plainly wrong (Musepack), so decode the tail to its end.
    int init() {
        int rc = open();
        if (rc != BASS_OK)
            return rc;
        const int64_t estimate = length_;
        if (trustPts_ && estimate > 8 * kPreroll) {
            if (!seekBefore(estimate - 4 * kPreroll))
                return BASS_ERROR_FILEFORM;
        }
        while (nextBlock()) {
        }
        const int64_t measured = pendingStart_;
        if (measured <= 0)
            return BASS_ERROR_FILEFORM;
        rc = open();
        length_ = measured;
        return rc;
    }

    int rate() const override { return rate_; }
    int channels() const override { return channels_; }
    int64_t lengthFrames() const override { return length_; }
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
        // What the decoder really delivers wins over the container's estimate.
        if (done < frames || pos_ > length_)
            length_ = std::max(pos_, done < frames ? pos_ : length_);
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

    void close() {
        if (swr_)
            swr_free(&swr_);
        if (frame_)
            av_frame_free(&frame_);
        if (pkt_)
            av_packet_free(&pkt_);
        if (dec_)
            avcodec_free_context(&dec_);
        if (fmt_)
            avformat_close_input(&fmt_);
        input_.close(); // after the demuxer, which reads through it until closed
        pending_.clear();
        pendingOff_ = 0;
        eof_ = false;
        flushed_ = false;
    }

    // Containers whose frame timestamps count samples exactly. Others (millisecond time bases
    // of ASF and FLV, bit-rate estimates of raw AC3/DTS, Musepack) are measured and sought by
    // decoding from the start.
    bool timestampsAreExact() const {
        static const char* const exact[] = {
            "wav",        "mp3", "flac", "ogg", "mov,mp4,m4a,3gp,3g2,mj2", "aac", "tta",
            "libopenmpt", "w64", "aiff", "caf"};
        const std::string name = fmt_->iformat->name;
        return std::any_of(std::begin(exact), std::end(exact),
                           [&](const char* e) { return name == e; });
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

    // Decodes the next frame into frame_; false at the end or on an unrecoverable error.
    bool decodeFrame() {
        int errors = 0;
        for (;;) {
            int rc = avcodec_receive_frame(dec_, frame_);
            if (rc == 0)
                return frame_->nb_samples > 0 || true;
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
            if (pkt_->stream_index == stream_) {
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
        return av_rescale_q(ts - firstPts_, fmt_->streams[stream_]->time_base,
                            AVRational{1, rate_});
    }

    bool restartFromBeginning() {
        const int64_t len = length_;
        const int64_t first = firstPts_;
        if (open() != BASS_OK)
            return false;
        length_ = len; // the measured length, not the container's estimate
        firstPts_ = first;
        return true;
    }

    // Positions the decoder on a frame that starts at or before `target` with a known index.
    bool seekBefore(int64_t target) {
        const AVStream* st = fmt_->streams[stream_];
        int64_t preroll = std::max<int64_t>(kPreroll, dec_->seek_preroll * 2);
        if (dec_->codec_id == AV_CODEC_ID_OPUS)
            preroll = std::max<int64_t>(preroll, rate_); // SILK/CELT state needs time to settle
        for (int attempt = 0; attempt < 4 && trustPts_ && firstPts_ != AV_NOPTS_VALUE; ++attempt) {
            const int64_t from = target - preroll;
            if (from <= 0)
                break;
            const int64_t ts = firstPts_ + av_rescale_q(from, AVRational{1, rate_}, st->time_base);
            if (av_seek_frame(fmt_, stream_, ts, AVSEEK_FLAG_BACKWARD) < 0)
                break;
            avcodec_flush_buffers(dec_);
            eof_ = false;
            flushed_ = false;
            if (!decodeFrame())
                break;
            const int64_t idx = frameIndexFromPts();
            if (idx >= 0 && idx <= from) {
                if (!convertFrame(idx))
                    return false;
                pos_ = idx;
                return true;
            }
            preroll *= 4;
        }
        // Formats without usable timestamps: decode from the start.
        return restartFromBeginning();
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

    std::string path_;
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
    int64_t length_ = 0;
    int64_t pos_ = 0;
    int64_t firstPts_ = AV_NOPTS_VALUE;
    bool trustPts_ = false;
    std::vector<float> pending_;
    int64_t pendingStart_ = 0;
    int64_t pendingOff_ = 0;
    bool eof_ = false;
    bool flushed_ = false;
};

} // namespace

std::unique_ptr<Decoder> openFfmpegDecoder(const std::string& path, int& error) {
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    auto dec = std::make_unique<FfmpegDecoder>(path);
    error = dec->init();
    if (error != BASS_OK)
        return nullptr;
    return dec;
}

} // namespace audio
