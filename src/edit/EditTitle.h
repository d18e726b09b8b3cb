// The title screen editor (edit mode 0): the start screen shown until the
// title timer ends it. It shows a splash picture with its credits, or a drawn
// title card when there is none, a build text and, along the bottom, the
// maker's notice, address and the build date. It has no tools and no toolbar,
// and everything it does not handle goes straight to the main window
// procedure, not to the editor base.
#pragma once

#include "edit/EditKx.h"

#include <memory>
#include <string>

class TBBitmap24;

class EditTitle : public EditKx {
public:
    // Chooses the splash picture (ChooseSplashPicture).
    EditTitle();
    ~EditTitle() override;

    int32_t GetKind() const override { return EDITOR_KIND_TITLE; }
    // The common enter part, the title menu bar, "Welcome to Kestrix" as the
    // frame's and the status window's title, an empty status line.
    void Activate() override;
    void Deactivate() override { LeaveMode(); }
    void ShowToolbar(int32_t) override {}
    // Events reach the title editor without a current pane.
    bool NeedsCurrentView() const override { return false; }
    // Draws the title screen in the pane's 2D overlay.
    void DrawWireView(Draw3D* drawer, ViewPane* pane) override;
    void DrawShadedView(Draw3D* drawer, ViewPane* pane) override { DrawWireView(drawer, pane); }
    int32_t HandleCommand(WinEvent* event, ViewPane* pane) override;

    // The picture: none with "-nosplash"; without a "-splash" index the
    // user's "splash.png" or "splash.jpg" in the image folder first (no
    // credits); else the splash set's record chosen by the index, with its
    // title and author. Every failure leaves no picture, silently.
    void ChooseSplashPicture();
    // "'title'" when there is a title, then " by artist" when there is an artist.
    std::string Caption() const;

    std::unique_ptr<TBBitmap24> image;  // null: the title card is drawn
    std::string title;                  // empty when the record had none
    std::string artist;
};

// The texts of the title screen's bottom line and its build text.
extern const std::string kTitleBuildText;
extern const char* const kTitleNotice;
extern const char* const kTitleAddress;
extern const char* const kTitleBuildDate;
