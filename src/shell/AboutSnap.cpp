/*
 * Builds the About box and drives its link label by hand. The constructor creates every control,
 * lays them out and fixes the dialog's size once. Each showing resets the link to blue with no
 * press pending. An event filter on the link label turns a left press followed by a release inside
 * it into a click, which opens address() with the associated program and then closes the box.
 * While a button is held on the link it turns red; on release it goes back to blue.
 */
#include "shell/AboutSnap.h"

#include "app/Program.h"
#include "shell/Launch.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A translated text set puts its localisation credit here; without one the
// key comes back unchanged and the line stays hidden.
const char* const kCreditKey = QT_TRANSLATE_NOOP("TAboutfrm", "(localisation credit)");

// A sunken horizontal rule owned by parent; it serves as both separator lines, one under the
// heading and one above the OK button.
QFrame* line(QWidget* parent)
{
    auto* f = new QFrame(parent);
    f->setFrameShape(QFrame::HLine);
    f->setFrameShadow(QFrame::Sunken);
    return f;
}

} // namespace

TAboutfrm::TAboutfrm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Aboutfrm"));
    setWindowTitle(tr("About"));
    setModal(true);

    Image1 = new QLabel(this);
    Image1->setFixedSize(32, 32);
    Image1->setPixmap(programIcon().pixmap(32, 32));

    Label1 = new QLabel(QStringLiteral("Glintor32"), this);
    QFont big = Label1->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.6);
    Label1->setFont(big);
    Label6 = new QLabel(tr("version 1.0"), this);
    Label10 = new QLabel(tr("Beta"), this);
    QFont bold = Label10->font();
    bold.setBold(true);
    Label10->setFont(bold);

    Bevel2 = line(this);
    Label2 = new QLabel(tr("Author Info:"), this);
    QFont underlined = Label2->font();
    underlined.setUnderline(true);
    Label2->setFont(underlined);
    Label3 = new QLabel(QStringLiteral("Corwin Aldebrook\ncorwin@tarvolin.example"), this);
    Label7 = new QLabel(QStringLiteral("Tarvolin Software"), this);
    url = new QLabel(QStringLiteral("www.tarvolin.example/glintor32"), this);
    url->setFont(underlined);
    url->setForegroundRole(QPalette::WindowText);
    // The filter sends the label's mouse presses and releases to eventFilter below, which is what
    // makes a plain label act as a link.
    url->installEventFilter(this);
    Credit = new QLabel(tr(kCreditKey), this);
    Credit->setVisible(Credit->text() != QLatin1String(kCreditKey));

    Bevel1 = new QFrame(this);
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Label5 = new QLabel(tr("Many thanks to the authors of the online help and documentation, who turned a "
                           "handful of menus into a tool anyone can learn."),
                        Bevel1);
    Label5->setWordWrap(true);
    Label5->setAlignment(Qt::AlignCenter);
    auto* box = new QVBoxLayout(Bevel1);
    box->setContentsMargins(6, 4, 6, 4);
    box->addWidget(Label5);

    Bevel3 = line(this);
    Button1 = new QPushButton(tr("OK"), this);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &TAboutfrm::Button1Click);

    auto* title = new QVBoxLayout;
    title->setSpacing(0);
    title->addWidget(Label1);
    auto* version = new QHBoxLayout;
    version->addWidget(Label6);
    version->addSpacing(12);
    version->addWidget(Label10);
    version->addStretch();
    title->addLayout(version);
    auto* head = new QHBoxLayout;
    head->addWidget(Image1, 0, Qt::AlignTop);
    head->addSpacing(8);
    head->addLayout(title, 1);

    auto* author = new QVBoxLayout;
    author->setContentsMargins(10, 0, 0, 0);
    author->setSpacing(2);
    // The four widgets are cast to QWidget* so the braced list has a single element type; each
    // sits left-aligned inside the block's 10-pixel left margin.
    for (QWidget* w : {static_cast<QWidget*>(Label3), static_cast<QWidget*>(Label7), static_cast<QWidget*>(url),
                       static_cast<QWidget*>(Credit)})
        author->addWidget(w, 0, Qt::AlignLeft);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);
    layout->addLayout(head);
    layout->addWidget(Bevel2);
    layout->addWidget(Label2);
    layout->addLayout(author);
    layout->addWidget(Bevel1, 1);
    layout->addWidget(Bevel3);
    layout->addLayout(buttons);

    // Client area 247 x 254, or larger where the desktop's font needs room
    // (the wrapped texts take the width they are given).
    const int width = std::max(247, layout->minimumSize().width());
    // With height-for-width (the word-wrapped thanks text), the height is measured at the final
    // width. For example, a font that needs 280 pixels gives width 280 and whatever height the
    // wrapped text takes at 280, never below 254.
    const int height = std::max(254, layout->hasHeightForWidth() ? layout->heightForWidth(width) : sizeHint().height());
    setFixedSize(width, height);
}

QString TAboutfrm::address() { return QStringLiteral("https://www.tarvolin.example/glintor32/"); }

void TAboutfrm::setLinkColor(const QColor& color)
{
    QPalette p = url->palette();
    p.setColor(QPalette::WindowText, color);
    url->setPalette(p);
}

void TAboutfrm::showEvent(QShowEvent* event)
{
    // FormShow runs before the base event, so each showing starts with a blue link and no press
    // left over from an earlier one.
    FormShow();
    QDialog::showEvent(event);
}

void TAboutfrm::FormShow()
{
    linkPressed_ = false;
    setLinkColor(Qt::blue);
    url->setCursor(Qt::PointingHandCursor);
}

bool TAboutfrm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == url) {
        if (event->type() == QEvent::MouseButtonPress) {
            // A press of any button is swallowed here and turns the link red, but only a left
            // press arms the click.
            linkPressed_ = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
            urlMouseDown();
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* e = static_cast<QMouseEvent*>(event);
            urlMouseUp();
            // A click: the left button pressed and released over the link.
            const bool click = linkPressed_ && e->button() == Qt::LeftButton && url->rect().contains(e->position().toPoint());
            linkPressed_ = false;
            if (click)
                urlClick();
            // Returning true keeps the label itself from ever seeing the press or the release.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TAboutfrm::urlMouseDown() { setLinkColor(Qt::red); }

void TAboutfrm::urlMouseUp() { setLinkColor(Qt::blue); }

void TAboutfrm::urlClick()
{
    // The target comes from address(), not from the label's text, so the shown text and the opened
    // address can differ.
    openAssociated(address(), tr("Error launching default browser"));
    // The box closes whatever the outcome; a failure is reported after it.
    accept();
}

// OK closes the box with acceptance, the same result as a click on the link.
void TAboutfrm::Button1Click() { accept(); }
