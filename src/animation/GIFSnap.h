#pragma once
// The animation builder: every open image window is a frame. The user orders
// and removes frames, edits each frame's offset, delay, disposal,
// transparency, interlacing and comment, sets looping and the preview's
// speed, previews the animation and saves it.
//
// The dialog owns no frame data: a frame's attributes live in its image
// window's FrameDefs while the dialog is open, and every FrameDefs is reset
// from GIFInfo when it closes.

#include "app/UserPrompts.h"
#include "core/gif/GifTypes.h"

#include <QDialog>
#include <QPointer>

#include <vector>

class FrameList;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class TAnimfrm;
class TTransparentfrm;
class TImagefrm;

class TAnimationfrm : public QDialog {
    Q_OBJECT
public:
    explicit TAnimationfrm(QWidget* parent = nullptr);

    QLabel* Label12 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label1 = nullptr;
    FrameList* ImageLB = nullptr;
    QPushButton* Remove = nullptr;
    QLabel* Label6 = nullptr;
    QGroupBox* DispOptions = nullptr;
    QCheckBox* interlacedcb = nullptr;
    QCheckBox* transparentcb = nullptr;
    QPushButton* Colorb = nullptr;
    QPushButton* Commentb = nullptr;
    QLineEdit* heightb = nullptr;
    QLineEdit* widthb = nullptr;
    QSpinBox* leftb = nullptr;
    QSpinBox* topb = nullptr;
    QGroupBox* FrameAnim = nullptr;
    QSpinBox* delayv = nullptr;
    QComboBox* DCombo = nullptr;
    QPushButton* ApplyToAllb = nullptr;
    QGroupBox* AnimProps = nullptr;
    QSpinBox* Speedv = nullptr;
    QCheckBox* LoopAnim = nullptr;
    QSpinBox* NumLoop = nullptr;
    // Each frame after the first saved as what changes (off: the file as
    // the writer always makes it).
    QCheckBox* Optimizecb = nullptr;
    QPushButton* ViewAnimb = nullptr;
    QPushButton* SaveAnimb = nullptr;
    QPushButton* Close = nullptr;
    QProgressBar* GIFPB = nullptr;
    // The save dialog: remembers the last name.
    FileDialogRequest Save;
    // The preview, shown by "View Animation".
    TAnimfrm* Animfrm = nullptr;
    // The colour picker "Color..." shows (handed in at start-up).
    TTransparentfrm* Transparentfrm = nullptr;

    // The image window of the selected entry; every editing control writes
    // into its FrameDefs.
    QPointer<TImagefrm> CurChildfrm;

    // An animation holds at most this many frames.
    static constexpr int kMaxFrames = core::gif::TAnimationInfo::kMaxFrames;

    // A window's record for a frame of its current picture: no offset,
    // delay 100, not interlaced, no transparency, disposal 0, no comment;
    // the transparent colour as it was.
    static void SetFrameDefs(TImagefrm* form);
    // The image window behind each list entry, top to bottom.
    std::vector<TImagefrm*> frameWindows() const;
    // The writer's input: every entry's FrameDefs in list order (sharing
    // their pictures), looping from the animation properties.
    core::gif::TAnimationInfo AssembleAnimation() const;
    int loopCount() const;

public slots:
    void ImageLBClick();
    void ImageLBMouseDown(int row);
    void ImageLBDragDrop(int row);
    void RemoveClick();
    void interlacedcbClick();
    void transparentcbClick();
    void ColorbClick();
    void CommentbClick();
    void leftbChange();
    void topbChange();
    void delayvChange();
    void DComboChange();
    void ApplyToAllbClick();
    void LoopAnimClick();
    void ViewAnimbClick();
    void SaveAnimbClick();
    void CloseClick();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void FormShow();
    void FormHide();
    void buildControls();
    // The selected frame's record, when there is one.
    core::gif::TFrameInfo* current() const;
    TImagefrm* windowAt(int row) const;

    // Set while the panel is loaded from a record, so that loading writes
    // nothing back.
    bool loading_ = false;
};

// Options > "Create Animated GIF...": the builder, modally, over at least
// two image windows.
void showAnimationBuilder(TAnimationfrm& builder);

// "Could not create the GIF animation. ...": the writer refused the frames.
QString gifErrorText();

// Shows a progress bar for the length of a command; leaves it at 0, hidden.
class ProgressShown {
public:
    explicit ProgressShown(QProgressBar* bar);
    ~ProgressShown();
    ProgressShown(const ProgressShown&) = delete;
    ProgressShown& operator=(const ProgressShown&) = delete;

private:
    QProgressBar* bar_;
};
