#pragma once

#include <cstdint>
#include <memory>
#include <string>

// The two layers between a run and its files: the stream endpoints the runner sees, and
// the file containers that own them and do the input and output. An endpoint forwards to
// its container, naming its stream. The order of the virtual operations is part of the
// interface.

class CDataReader {
public:
    CDataReader() = default;
    CDataReader(const CDataReader&) = delete;
    CDataReader& operator=(const CDataReader&) = delete;

    virtual ~CDataReader() = default;
    // The bytes read, or -1 when nothing could be read.
    virtual int32_t Read(uint8_t* buffer, int32_t requested) = 0;
    // Neither endpoint below overrides this, so both answer -1 to any position.
    virtual int32_t Reposition(int32_t /*position*/) { return -1; }
    // Does nothing, but takes a place in the order of the virtual operations; removing it would
    // shift Rewind.
    virtual void ReservedA() {}
    virtual int32_t Rewind() = 0;
    virtual void ReservedB() {}
};

class CMediaRender {
public:
    CMediaRender() = default;
    CMediaRender(const CMediaRender&) = delete;
    CMediaRender& operator=(const CMediaRender&) = delete;

    virtual ~CMediaRender() = default;
    virtual bool Write(const uint8_t* bytes, int32_t count) = 0;
};

// Declared ahead because the containers hold pointers to endpoints whose inline bodies, in turn,
// need the complete containers.
class AudFileReader;
class VidFileReader;
class AudFileRender;
class VidFileRender;

class AVFileReader {
public:
    AVFileReader();
    // A copy could not share the endpoints, and their back pointers would still lead to the first
    // container.
    AVFileReader(const AVFileReader&) = delete;
    AVFileReader& operator=(const AVFileReader&) = delete;

    virtual ~AVFileReader();
    virtual bool ReadAudio(uint8_t* buffer, int32_t* count) = 0;
    virtual bool ReadVideo(uint8_t* buffer, int32_t* count) = 0;
    virtual int32_t SeekAudioStart() = 0;
    virtual int32_t SeekVideoStart() = 0;
    // Why the reading stopped before the file's end, if something in the file stopped it.
    virtual std::string ReadFailure() const { return {}; }

    // The container keeps ownership. The pointer is null until a derived class has created the
    // endpoint, as for a stream it does not offer.
    AudFileReader* audioReader() const { return audioReader_.get(); }
    VidFileReader* videoReader() const { return videoReader_.get(); }

protected:
    std::unique_ptr<AudFileReader> audioReader_;
    std::unique_ptr<VidFileReader> videoReader_;
};

class AVFileWriter {
public:
    AVFileWriter();
    AVFileWriter(const AVFileWriter&) = delete;
    AVFileWriter& operator=(const AVFileWriter&) = delete;

    virtual ~AVFileWriter();
    virtual bool WriteAudio(const uint8_t* bytes, int32_t count) = 0;
    virtual bool WriteVideo(const uint8_t* bytes, int32_t count) = 0;

    AudFileRender* AudioRender() const { return audioRender_.get(); }
    VidFileRender* VideoRender() const { return videoRender_.get(); }

protected:
    // Left empty by this class; a derived writer creates the endpoints for the streams it accepts.
    std::unique_ptr<AudFileRender> audioRender_;
    std::unique_ptr<VidFileRender> videoRender_;
};

class AudFileReader final : public CDataReader {
public:
    explicit AudFileReader(AVFileReader* owner) : owner_(owner) {}
    int32_t Read(uint8_t* buffer, int32_t requested) override;
    int32_t Rewind() override { return owner_->SeekAudioStart(); }

private:
    AVFileReader* owner_;
};

class VidFileReader final : public CDataReader {
public:
    explicit VidFileReader(AVFileReader* owner) : owner_(owner) {}
    int32_t Read(uint8_t* buffer, int32_t requested) override;
    int32_t Rewind() override { return owner_->SeekVideoStart(); }

private:
    AVFileReader* owner_;
};

class AudFileRender final : public CMediaRender {
public:
    explicit AudFileRender(AVFileWriter* owner) : owner_(owner) {}
    bool Write(const uint8_t* bytes, int32_t count) override {
        return owner_->WriteAudio(bytes, count);
    }

private:
    AVFileWriter* owner_;
};

class VidFileRender final : public CMediaRender {
public:
    explicit VidFileRender(AVFileWriter* owner) : owner_(owner) {}
    bool Write(const uint8_t* bytes, int32_t count) override {
        return owner_->WriteVideo(bytes, count);
    }

private:
    AVFileWriter* owner_;
};
