#include "pagetexts.h"

#include "ui_buttoninterface.h"

#include "buttonassignments.h"
#include "devicecache.h"
#include "devicestate.h"
#include "functionlists.h"
#include "globals.h"
#include "pagerefresh.h"
#include "profileandfileactions.h"

#include <QFont>

namespace {

// Widgets whose text is the tag of the same name.
const char *const kWidgetTags[] = {
    "Reset",         "FireKey",       "RightKey",      "BackKey",       "StartPause",    "TopMusic",
    "BackMusic",     "LeftKey_3",     "RightKey_3",    "MidKey",        "BackKey_2",     "ForWardKey",
    "DPI_2",         "DPI_3",         "DPI_6",         "DPI_8",         "DPI_5",         "DPI_13",
    "DPI_11",        "DPI_10",        "DPI_9",         "DPI_7",         "DPI_12",        "DPI_4",
    "Player",        "StartPause_2",  "BackMusic_2",   "TopMusic_2",    "Mute",          "VolumeUp",
    "VolumeDown",    "VolumeDown_4",  "VolumeDown_5",  "VolumeDown_6",  "VolumeDown_3",  "VolumeDown_8",
    "VolumeDown_9",  "VolumeDown_7",  "VolumeDown_10", "VolumeDown_12", "VolumeDown_13", "VolumeDown_11",
    "VolumeUp_4",    "VolumeUp_5",    "VolumeUp_6",    "VolumeUp_7",    "VolumeUp_2",    "VolumeDown_2",
    "VolumeUp_8",    "VolumeUp_14",   "VolumeDown_14",
};

// The debounce list has items 0 to 20; tag Sk carries the unit of item k - 1,
// and the last tag also that of item 20.
constexpr int kDebounceUnitTags = 20;
// Japanese texts of the import and export buttons are also their tool tips.
constexpr int kToolTipLanguage = 5;
// Russian texts need the smaller font in the function list.
constexpr int kSmallFontLanguage = 4;
constexpr int kSmallFontPoints = 8;
constexpr int kFontPoints = 9;
const QString kFunctionListFont = QStringLiteral("微软雅黑");

}  // namespace

PageTexts::PageTexts(Ui_Buttoninterface &form, QWidget *page, const FunctionLists *lists, PageRefresh *refresh,
                     ProfileAndFileActions *wholeMouse, const ButtonAssignments &model, QString &macroPrefix,
                     QString &configPrefix)
    : QObject(page)
    , ui(form)
    , m_page(page)
    , m_lists(lists)
    , m_refresh(refresh)
    , m_wholeMouse(wholeMouse)
    , m_model(model)
    , m_macroPrefix(macroPrefix)
    , m_configPrefix(configPrefix)
{
}

void PageTexts::Load(bool FirstLoad, int index)
{
    // The font holds also when no file can be read.
    const QFont font(kFunctionListFont, index == kSmallFontLanguage ? kSmallFontPoints : kFontPoints);
    for (QToolButton *button : m_lists->FunctionListButtons())
        button->setFont(font);

    const LanguageReader::Outcome outcome = LanguageReader(QStringLiteral("Buttoninterface"), Targets()).Load(index);
    if (outcome == LanguageReader::Outcome::NoFile || outcome == LanguageReader::Outcome::NotLabelsFile)
        return;

    // The texts are drawn again only for a model whose settings were cached.
    FlashDataMap cached{};
    if (!LoadDeviceCache(g_LoadCacheName.Get(), &cached))
        return;
    // The captions come from the image the rows show; before any fill and
    // after a reset there is none, and the rows keep their captions.
    if (!FirstLoad) {
        if (const std::optional<FlashDataMap> image = m_model.ShownImage())
            m_refresh->ShowButtons(*image);
    }
    m_wholeMouse->RebuildProfileItems();
}

TagMap PageTexts::Targets()
{
    TagMap tags;
    for (const char *tag : kWidgetTags)
        tags.insert(QLatin1String(tag), PropertyTarget(m_page->findChild<QWidget *>(QLatin1String(tag))));

    const bool withToolTip = CurrentLanguageIndex() == kToolTipLanguage;
    for (QToolButton *button : {ui.ImportData, ui.OutputData}) {
        tags.insert(button->objectName(), [button, withToolTip](const QString &text) {
            button->setText(text);
            button->setToolTip(withToolTip ? text : QString());
        });
    }
    tags.insert(QStringLiteral("checkBox"), PropertyTarget(ui.label_3));
    tags.insert(QStringLiteral("Macro_"), StoreTarget(&m_macroPrefix));
    tags.insert(QStringLiteral("Config"), StoreTarget(&m_configPrefix));

    Ui_Buttoninterface *form = &ui;
    for (int item = 0; item < kDebounceUnitTags; ++item) {
        const bool last = item == kDebounceUnitTags - 1;
        tags.insert(QStringLiteral("S%1").arg(item + 1), [form, item, last](const QString &unit) {
            form->DebunceButton->SetItemUnit(item, unit);
            if (last)
                form->DebunceButton->SetItemUnit(item + 1, unit);
        });
    }
    return tags;
}
