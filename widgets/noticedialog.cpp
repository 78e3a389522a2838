/*
 * Builds the small frameless notice dialogs from a layout description, styles them with theme
 * colours and pictures from the program's folder, and places them over the widget that opened
 * them. NoticeForm::Build creates the frame, close button, message label and text buttons under
 * fixed object names. The NoticeDialog constructor then applies the window flags and style sheets.
 * On each show the message is shrunk to fit, and for layouts that grow the dialog is made taller
 * and recentred. Placement centres a notice on its opener, then pulls it inside the opener's
 * window and the screen.
 */
#include "noticedialog.h"

#include "configini.h"
#include "languagereader.h"
#include "paths.h"

#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QToolButton>
#include <QVariant>

// MouseNotices sets this just before building a MouseOffLine notice.
int g_OfflineNoticeKind = 0;
int g_ImportCheckResult = 0;

namespace {

// Default size of every notice: the dialog is resized to it, and the frame's geometry starts at
// it.
const QSize kNoticeSize(300, 140);
const QSize kTextButtonSize(90, 24);

QFont NoticeFont()
{
    QFont font;
    font.setFamily(QString::fromUtf8("微软雅黑"));
    font.setPointSize(11);
    return font;
}

// "r,g,b" of a theme colour of Config.ini.
QString ThemeColour(const char *key)
{
    return ConfigIni::GetInstance()->ColorTriple(QStringLiteral("Option"), QString::fromLatin1(key));
}

QFrame *BuildFrame(QDialog *dialog, const NoticeLayout &layout)
{
    auto *frame = new QFrame(dialog);
    frame->setObjectName(QString::fromLatin1(layout.frameName));
    frame->setGeometry(QRect(QPoint(0, 0), kNoticeSize));
    // The fixed kinds pin the minimum and maximum to one size, so later resizes of the frame
    // cannot change it; Free sets no limits.
    switch (layout.frameLimits) {
    case NoticeLayout::FrameLimits::Fixed300x140:
        frame->setMinimumSize(kNoticeSize);
        frame->setMaximumSize(kNoticeSize);
        break;
    case NoticeLayout::FrameLimits::Fixed300x130:
        frame->setMinimumSize(300, 130);
        frame->setMaximumSize(300, 130);
        break;
    case NoticeLayout::FrameLimits::Free:
        break;
    }
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    return frame;
}

QToolButton *BuildCloseButton(QFrame *frame, QPoint pos)
{
    auto *button = new QToolButton(frame);
    button->setObjectName(QStringLiteral("CloseButton"));
    button->setGeometry(QRect(pos, QSize(20, 20)));
    button->setMaximumSize(20, 20);
    button->setIconSize(QSize(30, 30));
    button->setAutoRaise(true);
    return button;
}

QLabel *BuildLabel(QFrame *frame, const NoticeLayout &layout)
{
    auto *label = new QLabel(frame);
    label->setObjectName(QStringLiteral("label"));
    label->setGeometry(layout.labelGeometry);
    label->setFont(NoticeFont());
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setText(layout.labelText);
    return label;
}

QToolButton *BuildTextButton(QFrame *frame, const NoticeTextButton &place)
{
    auto *button = new QToolButton(frame);
    // The object name decides the button's role in NoticeForm::Build and which slots
    // connectSlotsByName attaches to it.
    button->setObjectName(QString::fromLatin1(place.name));
    button->setGeometry(QRect(place.pos, kTextButtonSize));
    button->setMinimumSize(0, 0);
    button->setMaximumSize(500, 500);
    button->setFont(NoticeFont());
    button->setAutoRaise(true);
    button->setText(place.text);
    return button;
}

}  // namespace

// For example, an opener at (100, 50) sized 400x300 and a 300x140 notice give (150, 130) before dx
// and dy are added. A 300-wide notice over a 200-wide opener gives the opener's x minus 50.
QPoint NoticePosition(const QRect &openerOnScreen, const QSize &noticeSize, int dx, int dy)
{
    // C++ integer division truncates toward zero, also for a notice wider
    // than its opener.
    const int x = openerOnScreen.x() + (openerOnScreen.width() - noticeSize.width()) / 2 + dx;
    const int y = openerOnScreen.y() + (openerOnScreen.height() - noticeSize.height()) / 2 + dy;
    return QPoint(x, y);
}

namespace {

// One coordinate of `start` moved so that [start, start + length) lies in
// [low, low + room); unchanged when it cannot fit.
int MovedInto(int start, int length, int low, int room)
{
    // For example, start 950 with length 300, low 0 and room 1200 gives 900, the last start whose
    // end still fits.
    if (length > room)
        return start;
    return qBound(low, start, low + room - length);
}

QRect MovedInto(const QRect &rect, const QRect &area)
{
    return QRect(QPoint(MovedInto(rect.x(), rect.width(), area.x(), area.width()),
                        MovedInto(rect.y(), rect.height(), area.y(), area.height())),
                 rect.size());
}

void MoveKeptInside(QWidget *notice, const QWidget *opener, const QPoint &placed)
{
    // The notice is bounded by the opener's top-level window and by the available area of that
    // window's screen. With no screen, the invalid rect makes KeptInside skip the screen step.
    const QWidget *window = opener->window();
    const QRect windowOnScreen(window->mapToGlobal(QPoint(0, 0)), window->size());
    const QScreen *screen = window->screen();
    const QRect screenArea = screen ? screen->availableGeometry() : QRect();
    notice->move(KeptInside(QRect(placed, notice->size()), windowOnScreen, screenArea).topLeft());
}

// A dynamic property on the label that holds its original point size, so each fit starts from that
// size and not from the last shrunk one.
const char kFitBasePointSize[] = "vogmFitBasePointSize";

bool MessageFits(const QFont &font, const QString &text, const QRect &room)
{
    // A height of 1 << 20 lets the text wrap to its full height at the room's width; the fit then
    // checks both dimensions against the room.
    const QRect needed = QFontMetrics(font).boundingRect(QRect(0, 0, room.width(), 1 << 20),
                                                         Qt::AlignHCenter | Qt::TextWordWrap, text);
    return needed.width() <= room.width() && needed.height() <= room.height();
}

}  // namespace

QRect KeptInside(const QRect &placed, const QRect &window, const QRect &screen)
{
    QRect kept = placed;
    // A notice already wholly inside the window stays where it is. The screen step runs last, so
    // where the two limits disagree, the notice stays on screen.
    if (window.isValid() && !window.contains(kept))
        kept = MovedInto(kept, window);
    if (screen.isValid())
        kept = MovedInto(kept, screen);
    return kept;
}

void PlaceOnOpener(QWidget *notice, const QWidget *opener, int dx, int dy)
{
    if (!notice || !opener)
        return;
    const QRect openerOnScreen(opener->mapToGlobal(QPoint(0, 0)), opener->size());
    MoveKeptInside(notice, opener, NoticePosition(openerOnScreen, notice->size(), dx, dy));
}

void PlaceAtOpenerCorner(QWidget *notice, const QWidget *opener)
{
    if (!notice || !opener)
        return;
    // Puts the notice's top-left corner on the opener's top-left corner, then keeps it inside in
    // the same way as PlaceOnOpener.
    MoveKeptInside(notice, opener, opener->mapToGlobal(QPoint(0, 0)));
}

void FitMessage(QLabel *label, int margin, int minPointSize)
{
    if (!label)
        return;
    QVariant base = label->property(kFitBasePointSize);
    if (!base.isValid()) {
        base = label->font().pointSize();
        label->setProperty(kFitBasePointSize, base);
    }
    label->setContentsMargins(margin, 0, margin, 0);
    if (base.toInt() <= 0)
        return;  // a pixel-sized font: only the margins apply
    const QRect room = label->contentsRect();
    QFont font = label->font();
    // Steps down one point at a time and stops at the first size that fits, or at minPointSize.
    // With base 11 and minimum 8, a message that fits only at 9 ends at 9, and one that never fits
    // ends at 8. A base at or below the minimum stays at the base.
    for (int size = base.toInt();; --size) {
        font.setPointSize(size);
        if (size <= minPointSize || MessageFits(font, label->text(), room))
            break;
    }
    label->setFont(font);
}

void NoticeForm::Build(QDialog *dialog, const NoticeLayout &layout)
{
    dialog->setObjectName(QString::fromLatin1(layout.dialogName));
    dialog->resize(kNoticeSize);
    if (layout.dialogMinimum.isValid())
        dialog->setMinimumSize(layout.dialogMinimum);
    if (layout.dialogMaximum.isValid())
        dialog->setMaximumSize(layout.dialogMaximum);
    dialog->setWindowTitle(QStringLiteral("Dialog"));

    // The frame must exist before its children. The buttons' object names then decide which member
    // each button fills.
    frame = BuildFrame(dialog, layout);
    CloseButton = BuildCloseButton(frame, layout.closeButtonPos);
    label = BuildLabel(frame, layout);
    for (const NoticeTextButton &place : layout.buttons) {
        QToolButton *button = BuildTextButton(frame, place);
        const QString name = button->objectName();
        // Any name other than OK and Cancel fills NewHong, so when there are several such buttons
        // the last one wins. Members for buttons the layout lacks are left untouched.
        if (name == QLatin1String("OK"))
            OK = button;
        else if (name == QLatin1String("Cancel"))
            Cancel = button;
        else
            NewHong = button;
    }
}

NoticeDialog::NoticeDialog(const NoticeLayout &layout, QWidget *parent)
    : QDialog(parent), growsToFit(layout.growsToFit)
{
    // Build comes first because the style sheets are set on the widgets it creates.
    ui.Build(this, layout);
    pictureDir = Paths::AppFolder() + QStringLiteral("/Picture/WarningDialog/");
    setWindowFlags(NoticeWindowFlags());
    ApplyStyleSheets();
}

NoticeDialog::~NoticeDialog() = default;

void NoticeDialog::showEvent(QShowEvent *event)
{
    // Fitted before the base show, so the first paint already has the final font and height.
    FitMessageGrowing();
    QDialog::showEvent(event);
}

void NoticeDialog::FitMessageGrowing()
{
    if (!growsToFit) {
        FitMessage(ui.label);
        return;
    }
    const int before = growth;
    const QPoint centre = geometry().center();
    // Measured at the form's own height: a message shorter than the last one
    // gets its full size back.
    Grow(0);
    FitMessage(ui.label);
    const QRect room = ui.label->contentsRect();
    const int needed = QFontMetrics(ui.label->font())
                           .boundingRect(QRect(0, 0, room.width(), 1 << 20), Qt::AlignHCenter | Qt::TextWordWrap,
                                         ui.label->text())
                           .height();
    // For example, a room 60 high and wrapped text 85 high grow the notice by 25, capped at
    // kNoticeMaxGrowth. A message that fits grows by 0.
    Grow(qBound(0, needed - room.height(), kNoticeMaxGrowth));
    // Recentres on the centre taken before resizing, so the notice grows both upward and downward
    // instead of only down.
    if (growth != before)
        move(centre.x() - width() / 2, centre.y() - height() / 2);
}

// Everything below the message moves down with the notice's bottom edge.
void NoticeDialog::Grow(int newGrowth)
{
    const int by = newGrowth - growth;
    if (!by)
        return;
    // Taken before anything is resized. Only children whose top lies below the message's bottom
    // edge move, so the label and the close button stay put.
    const int messageBottom = ui.label->geometry().bottom();
    for (QWidget *child : ui.frame->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->y() > messageBottom)
            child->move(child->x(), child->y() + by);
    }
    ui.label->resize(ui.label->width(), ui.label->height() + by);
    ui.frame->resize(ui.frame->width(), ui.frame->height() + by);
    resize(width(), height() + by);
    // growth records the total added so far, so Grow(0) undoes all of it.
    growth = newGrowth;
}

Qt::WindowFlags NoticeDialog::NoticeWindowFlags()
{
    return Qt::SubWindow | Qt::BypassWindowManagerHint | Qt::FramelessWindowHint
        | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint;
}

void NoticeDialog::ApplyStyleSheets()
{
    const QString &D = pictureDir;
    ui.label->setStyleSheet(QStringLiteral("QLabel{color: rgb(") + ThemeColour("LabelColor")
                            + QStringLiteral(";);}"));

    // Notices without a text button never read ButtonColor.
    QToolButton *const textButtons[] = {ui.OK, ui.Cancel, ui.NewHong};
    if (ui.OK || ui.Cancel || ui.NewHong) {
        const QString buttonSheet
            = QStringLiteral("QToolButton{border:0px;background-position:center;background-repeat:"
                             "no-repeat;color: rgb(")
            + ThemeColour("ButtonColor") + QStringLiteral(";);border-image: url(") + D
            + QStringLiteral("Confirm.png);}QToolButton:pressed{border-image: url(") + D
            + QStringLiteral("ConfirmClick.png); }");
        for (QToolButton *button : textButtons) {
            if (button)
                button->setStyleSheet(buttonSheet);
        }
    }

    ui.CloseButton->setStyleSheet(
        QStringLiteral("QToolButton{border:0px;background-image: url(") + D
        + QStringLiteral("Close.png);background-position:center;background-repeat:no-repeat;}"
                         "QToolButton:hover{background-image: url(")
        + D + QStringLiteral("CloseHover.png);}QToolButton:pressed{background-image: url(") + D
        + QStringLiteral("CloseClick.png);}"));

    if (growsToFit) {
        // The same picture, its top edge (line and mark) and its bottom edge
        // kept as they are and its middle stretched over what the notice grew.
        ui.frame->setStyleSheet(QStringLiteral("#") + ui.frame->objectName()
                                + QStringLiteral("{border-width:40px 0px 10px 0px;border-image: url(") + D
                                + QStringLiteral("BackGround.png) 40 0 10 0 stretch stretch;}"));
        return;
    }
    ui.frame->setStyleSheet(QStringLiteral("#") + ui.frame->objectName()
                            + QStringLiteral("{border:0px;background-position:center;"
                                             "background-repeat:no-repeat;background-image: url(")
                            + D + QStringLiteral("BackGround.png);}"));
}

QString NoticeDialog::LabelColour()
{
    return ThemeColour("LabelColor");
}

void NoticeDialog::BindButtonSlots()
{
    // Attaches on_<name>_<signal> slots by object name, so it depends on the names set in Build.
    QMetaObject::connectSlotsByName(this);
}

int NoticeDialog::StoredLanguageIndex()
{
    return CurrentLanguageIndex();
}

void NoticeDialog::LoadTexts(int index, const QString &element, const TagMap &targets)
{
    LanguageReader(element, targets).Load(index);
}

TagMap NoticeDialog::WidgetTargets(const QStringList &tags) const
{
    TagMap targets;
    for (const QString &tag : tags) {
        // findChild searches all descendants by object name, so each tag must match a name set on
        // a widget of this dialog.
        QWidget *widget = findChild<QWidget *>(tag);
        // Asserts only in debug builds. In release builds a missing widget is skipped, and no
        // target is made for its tag.
        Q_ASSERT_X(widget, "NoticeDialog::WidgetTargets", qPrintable("no widget " + tag));
        if (widget)
            targets.insert(tag, PropertyTarget(widget));
    }
    return targets;
}
