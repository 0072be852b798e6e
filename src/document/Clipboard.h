#pragma once
// Pictures to and from the system clipboard.

#include "core/image/Bitmap.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <exception>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QMimeData;
class TImagefrm;

namespace platform {
class ClipboardReader;
}

// Puts the picture on the clipboard, in place of whatever was there, as an
// image other programs can take (PNG and the other types Qt offers).
void CopyToClipboard(const core::Bitmap& picture);

// Whether the data offer something Paste can turn into a picture: a raster
// image in a type Qt reads, or an SVG drawing.
bool HasPicture(const QMimeData* data);

// The types Paste tries, in its order: PNG, the other raster types Qt
// reads in the offer's order, then SVG.
QStringList PictureTypes(const QStringList& offered);

// The picture in the display's format: a raster image when one is offered
// (PNG first), else an SVG drawing at its own size on white; transparent
// pixels show white. Throws EClipboardPaste when there is no picture,
// EInvalidImage when it is too large.
core::Bitmap PictureFrom(const QMimeData* data);

// Empties the clipboard for every program.
void ClearClipboard();

// Paste to New and the question whether the clipboard holds a picture. Qt's
// clipboard answers when the clipboard is ours or the desktop reads it no
// other way; otherwise the desktop's ClipboardReader asks the program that
// holds it, and this program goes on meanwhile. An owner silent for
// kSilenceLimitMs is given up on.
class ClipboardPaste : public QObject {
public:
    static constexpr int kSilenceLimitMs = 3000;

    explicit ClipboardPaste(QObject* parent = nullptr);
    ~ClipboardPaste() override;

    // A new window captioned "Untitled" with the clipboard's picture, once
    // it is here; failures are reported as a command's are. A press while a
    // paste is under way gets its own window of the same picture.
    void pasteToNew();
    // Whether the clipboard offers a picture: answered at once when known,
    // else when learned. When the owner does not tell, the answer is true:
    // Paste may still try.
    void askForPicture(std::function<void(bool)> answer);
    // Whether a read waits on the clipboard's owner.
    bool reading() const { return reading_; }

private:
    bool local() const;
    void readTypes();
    void stopReading();
    void typesArrived(std::optional<QStringList> types);
    void ownerChanged();
    void readNextType();
    void dataArrived(const QString& type, std::optional<QByteArray> bytes);
    void silenceCheck();
    void endPaste(std::optional<core::Bitmap> picture, std::exception_ptr error);
    void answerAskers(bool picture);
    void resume();

    platform::ClipboardReader* reader_ = nullptr;
    QTimer silence_;
    bool reading_ = false;
    bool readingTypes_ = false;
    int readGeneration_ = 0;              // the types read's
    std::uint32_t readOwner_ = 0;
    int generation_ = 0;                  // counts changes of owner
    int learned_ = -1;                    // the generation whose offer was asked for
    std::uint32_t learnedOwner_ = 0;      // and who held the clipboard then
    std::optional<QStringList> known_;    // what it offers; none: it did not tell
    std::vector<std::function<void(bool)>> askers_;
    int presses_ = 0;                     // of the paste under way; 0: none
    QStringList candidates_;              // its types still to try
};
