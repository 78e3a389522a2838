// Renders every notice with the shipped pictures and English texts into one
// contact sheet (notices-sheet.png in the folder VOGM_TEST_SHOTS names) for a
// person to look at, and checks what a missing or misnamed picture would
// spoil: every picture a style sheet names exists, and the background picture
// covers each notice.

#include "languagereader.h"
#include "macroini.h"
#include "mousenotices.h"
#include "noticetestkit.h"
#include "testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QtTest>

using namespace NoticeTestKit;

namespace {

struct Shot {
    QString caption;
    QImage image;
};

// Share of the notice's pixels left in the plain window colour.
double PlainShare(const QImage &image, const QColor &plain)
{
    int plainPixels = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == plain)
                ++plainPixels;
        }
    }
    return double(plainPixels) / (image.width() * image.height());
}

QImage ContactSheet(const QVector<Shot> &shots)
{
    const int columns = 4;
    int tallest = 140;
    for (const Shot &shot : shots)
        tallest = qMax(tallest, shot.image.height());
    const QSize cell(300 + 20, tallest + 40);
    const int rows = (shots.size() + columns - 1) / columns;
    QImage sheet(columns * cell.width(), rows * cell.height(), QImage::Format_RGB32);
    sheet.fill(QColor(90, 90, 96));
    QPainter painter(&sheet);
    painter.setPen(Qt::white);
    for (int i = 0; i < shots.size(); ++i) {
        const QPoint origin((i % columns) * cell.width() + 10, (i / columns) * cell.height() + 8);
        painter.drawText(QRect(origin, QSize(300, 20)), Qt::AlignLeft | Qt::AlignVCenter, shots[i].caption);
        painter.drawImage(origin + QPoint(0, 24), shots[i].image);
    }
    return sheet;
}

}  // namespace

class TestNoticeSheet : public QObject
{
    Q_OBJECT

private:
    QVector<Shot> shots;

    void Take(QDialog *notice, const QString &caption)
    {
        notice->show();
        QVERIFY(QTest::qWaitForWindowExposed(notice, TestSupport::kHangGuardMs));
        const QImage image = notice->grab().toImage();
        shots.append({caption, image});

        for (const QString &file : TestSupport::PicturesNamed(notice))
            QVERIFY2(QFileInfo::exists(file), qPrintable(caption + ": " + file));
        const QColor plain = notice->palette().color(QPalette::Window);
        QVERIFY2(PlainShare(image, plain) < 0.02, qPrintable(caption + ": background not painted"));
        notice->hide();
    }

private slots:
    void everyNotice()
    {
        for (const QString &name : NoticeClasses()) {
            const auto notice = MakeNotice(name);
            if (auto *warning = qobject_cast<UpDateWarning *>(notice.get()))
                warning->SetLabelText("The receiver firmware is older than the mouse firmware. Please update the receiver first.");
            Take(notice.get(), name);
        }
    }

    void offlineTimeout()
    {
        g_OfflineNoticeKind = 1;
        MouseOffLine notice;
        g_OfflineNoticeKind = 0;
        Take(&notice, "MouseOffLine, time-out");
    }

    void importMismatch()
    {
        g_ImportCheckResult = 2;
        InportFail notice;
        g_ImportCheckResult = 0;
        Take(&notice, "InportFail, result 2");
    }

    void progressStates()
    {
        Progress running;
        running.SlotProgress(37, 0);
        Take(&running, "Progress, 37%");
        Progress failed;
        failed.SlotProgress(37, 1);
        Take(&failed, "Progress, failed");
        Progress succeeded;
        succeeded.SlotProgress(100, 2);
        Take(&succeeded, "Progress, succeeded");
    }

    // The CJK files need their own font: this shows whether one is found.
    void otherLanguages()
    {
        for (int index : {1, 5}) {
            RePair notice;
            notice.SlotChangeLanguage(index);
            Take(&notice, QString("RePair, language %1").arg(index));
        }
    }

    // The macro page's refusals, one notice with the text of the language
    // file, in English and in Simplified Chinese.
    void macroRefusals_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("tag");
        for (const char *tag : {"SaveFail", "ImportFail"})
            QTest::newRow(tag) << "Macro" << tag;
        QTest::newRow("NameRefused") << "Question" << "NameRefused";
    }

    void macroRefusals()
    {
        QFETCH(QString, element);
        QFETCH(QString, tag);
        QVERIFY(QDir().mkpath(TestSupport::BaseFolder()));
        for (int index : {0, 1}) {
            // The notice takes its button texts from the language in use.
            QVERIFY(MacroIni::GetInstance()->SetValue("Language", "Language", QString::number(index)));
            QString text;
            LanguageReader(element, {{tag, StoreTarget(&text)}}).Load(index);
            QVERIFY2(!text.isEmpty(), qPrintable(QString("%1 in language %2").arg(tag).arg(index)));
            UpDateWarning notice;
            notice.SetLabelText(text);
            Take(&notice, QString("%1, language %2").arg(tag).arg(index));
            QVERIFY(TestSupport::SaveShot(shots.last().image, QString("notice-%1-%2.png").arg(tag).arg(index)));
        }
        QVERIFY(MacroIni::GetInstance()->SetValue("Language", "Language", "0"));
    }

    // What the main window tells of the macros the library keeps apart and of
    // the record it keeps them by, in every language, with the longest words
    // they take (a path in a deep home folder, a name of 30 letters): each
    // notice shows its whole message with its button below it, painted all
    // over by its picture.
    void macroLibraryNotices_data()
    {
        QTest::addColumn<int>("language");
        const char *names[] = {"English", "Simplified Chinese", "Traditional Chinese", "Korean", "Russian",
                               "Japanese"};
        for (int index = 0; index < 6; ++index)
            QTest::newRow(names[index]) << index;
    }

    void macroLibraryNotices()
    {
        QFETCH(int, language);
        const QString path = MouseNotices::PathText(
            QStringLiteral("/home/someone-with-a-long-name/.local/share/Veltrane Orvandel Gaming "
                           "Mouse/usersetting/MacroAgreed.json.unreadable-20261214-002710"));
        const QString name = QStringLiteral("SecondWeaponSlotBurstFireMode3");
        QHash<QString, QString> texts;
        TagMap targets;
        const QList<const char *> tags{"MarksFail",        "MarksAside",      "MarksStuck",
                                       "MacroKeptApart",   "MacroKeptDeleted", "MacroKeptDeletedUnknown",
                                       "MacroKeptAsFile",  "MacroNotKept",     "MacroLookRefused"};
        for (const char *tag : tags)
            targets.insert(tag, [&texts, tag](const QString &text) { texts.insert(tag, text); });
        LanguageReader("DialogMain", targets).Load(language);
        QCOMPARE(texts.size(), tags.size());
        const QString rows = QStringLiteral("4 / 6");
        for (auto text = texts.cbegin(); text != texts.cend(); ++text) {
            UpDateWarning notice;
            if (text.key().startsWith("Marks"))
                notice.SetLabelText(text.value().arg(path));
            else if (text.key() == "MacroKeptAsFile")
                notice.SetLabelText(text.value().arg(name, name.left(26) + QStringLiteral(" (2)"), rows));
            else if (text.key() == "MacroNotKept")
                notice.SetLabelText(text.value().arg(name, rows));
            else if (text.key() == "MacroLookRefused")
                notice.SetLabelText(text.value().arg(QStringLiteral("\u201c%1\u201d, \u201c%1 (2)\u201d").arg(name)));
            else
                notice.SetLabelText(text.value().arg(name, QStringLiteral("4"), rows));
            const QString caption = QStringLiteral("%1, language %2").arg(text.key()).arg(language);
            Take(&notice, caption);
            const auto *label = notice.findChild<QLabel *>(QStringLiteral("label"));
            const QRect room = label->contentsRect();
            const QRect needed = QFontMetrics(label->font())
                                     .boundingRect(QRect(0, 0, room.width(), 1 << 20),
                                                   Qt::AlignHCenter | Qt::TextWordWrap, label->text());
            // A word wider than the room (a long name in Korean) may take some of
            // the margins, which the label keeps inside itself.
            QVERIFY2(needed.width() <= label->width() && needed.height() <= room.height(),
                     qPrintable(QStringLiteral("%1 needs %2 x %3 px, has %4 x %5").arg(caption).arg(needed.width()).arg(needed.height()).arg(room.width()).arg(room.height())));
            const QRect button = notice.findChild<QToolButton *>(QStringLiteral("NewHong"))->geometry();
            QVERIFY2(button.top() > label->geometry().bottom() && button.bottom() < notice.height(), qPrintable(caption));
            QVERIFY(TestSupport::SaveShot(shots.last().image, QStringLiteral("notice-%1-%2.png").arg(text.key()).arg(language)));
        }
    }

    void cleanupTestCase()
    {
        QVERIFY(TestSupport::SaveShot(ContactSheet(shots), QStringLiteral("notices-sheet.png")));
    }
};

VOGM_TEST_MAIN(TestNoticeSheet)
#include "tst_noticesheet.moc"
