#pragma once
// A static control that shows one picture: an animated GIF played frame by frame on a thread of its
// own, or a still picture of any format the image readers know. It can be held to a maximum display
// size (larger pictures shrink, smaller ones are centred) and draws a one-pixel border. Frames are
// decoded once at load; the thread only composes them into the frame buffer that painting copies.
#include "controls/image_list.h"
#include "media/gif_frames.h"
#include "platform/win_types.h"

#include <QImage>
#include <QWidget>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// One decoded frame of an animation: its picture at display size, its place and its timing.
struct GifFrame {
    QImage picture;
    int width = 0, height = 0;  // scaled
    int left = 0, top = 0;      // in the logical screen, scaled
    int offsetX = 0, offsetY = 0;  // centring in the display area
    DWORD delay = kGifNoDelay;  // hundredths of a second
    DWORD disposal = 0;
};

class CGifPictureCtrl : public QWidget {
public:
    explicit CGifPictureCtrl(QWidget* parent = nullptr);
    ~CGifPictureCtrl() override;
    CGifPictureCtrl(const CGifPictureCtrl&) = delete;
    CGifPictureCtrl& operator=(const CGifPictureCtrl&) = delete;

    // Decodes the data (the caller keeps them) and prepares the frame buffer; TRUE when something
    // can be shown.
    BOOL Load(const BYTE* data, DWORD size);
    BOOL LoadFile(const char* path);  // a GBK path
    // Shows what was loaded: TRUE when a still picture or image was drawn; FALSE when nothing is
    // prepared or it cannot be drawn, and after starting an animation.
    BOOL Draw();
    // Stops the animation and frees every picture and frame; shows nothing new until the next load.
    void UnLoad();
    // Stops the animation thread; the frames stay and a later Draw resumes where it stopped.
    void StopAnimation();
    BOOL IsAnimated() const;
    BOOL IsPlaying() const { return m_bPlaying; }
    // The display size; set before loading, there is no way back to the picture's own size. A playing
    // animation stops.
    void SetMaxSize(int cx, int cy);
    void SetBorderColor(COLORREF colour) { m_borderColor = colour; }
    // Every load resets the background to white (a GIF to its own), so owners set it after loading.
    void SetBkColor(COLORREF colour) { m_backgroundColor = colour; }

    // An image of an image list instead of a picture; every load clears the mode.
    BOOL m_bImageListMode = FALSE;
    int m_nImageIndex = 0;
    const ImageList* m_pImageList = nullptr;
    // A GIF whose background colour is black shows on white.
    BOOL blackBackgroundAsWhite = FALSE;
    // The part of the frame buffer that painting shows; empty: the whole display area.
    RECT m_rcSource{};

    // What the frame buffer holds now (for owners' and tests' eyes).
    QImage FrameBuffer() const;
    int DisplayWidth() const { return m_nWidth; }
    int DisplayHeight() const { return m_nHeight; }
    const std::vector<GifFrame>& Frames() const { return m_frames; }
    int CurrentFrame() const { return m_nCurrentFrame; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BOOL LoadStill(const BYTE* data, DWORD size);
    BOOL CreateFrameBuffer(int cx, int cy);
    void DecodeFrames(GifBlockParser& parser, double scale, int screenWidth, int screenHeight);
    void AnimationThreadProc();
    void AnimateFrames();
    // Waits up to ms for a stop; TRUE when one was asked for.
    bool WaitForStop(DWORD ms);
    void DrawBorderLines(QImage& buffer) const;
    void FillBackground(QImage& buffer, const QRect& area) const;
    void Invalidate();

    COLORREF m_borderColor = RGB(0, 0, 255);
    BOOL m_bMaxSizeSet = FALSE;
    int m_nWidth = 0, m_nHeight = 0;
    COLORREF m_backgroundColor = RGB(255, 255, 255);
    int m_nCurrentFrame = 0;
    BOOL m_bIsGif = FALSE;
    std::atomic<BOOL> m_bPlaying{FALSE};
    std::atomic<BOOL> m_bStopRequested{FALSE};
    BOOL m_bBufferReady = FALSE;
    QImage m_still;  // the decoded still picture
    std::vector<GifFrame> m_frames;
    // The frame buffer and what lay under a frame of disposal 3; the thread draws, painting copies.
    mutable std::mutex m_bufferLock;
    QImage m_buffer;
    QImage m_savedArea;
    std::thread m_thread;
    std::mutex m_stopLock;
    std::condition_variable m_stopEvent;
};
