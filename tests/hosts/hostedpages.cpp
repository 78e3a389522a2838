/*
 * Lists the pages the host shows, each a tab title with a builder that takes the stored image, and
 * wraps each built page in a dark backdrop. The lighting builder fills its page once from the
 * given image, then refills it from the device state's current image whenever a change, or fields
 * shown again, touch lighting.
 */
#include "hostedpages.h"

#include "altpanelspage.h"
#include "devicestate.h"
#include "lamplight.h"

#include <QVBoxLayout>

namespace {

bool TouchesLighting(const ImageFields &fields)
{
    return fields.Touches(offsetof(FlashDataMap, LightMode), 7) || fields.Touches(&FlashDataMap::MoveLightOff)
           || fields.Touches(&FlashDataMap::StopCloseTime);
}

// The lighting page loads the stored language itself when it is built; as
// its host, this places it and has it follow the device state.
QWidget *BuildLightingPage(const FlashDataMap &image)
{
    auto *page = new LampLight;
    page->SlotUpDataLightUILight(image);
    DeviceState *state = DeviceState::Instance();
    // Reads the state's image at call time, not the captured one, so the page shows what the
    // device now holds.
    const auto follow = [page, state](const ImageFields &fields) {
        if (TouchesLighting(fields))
            page->SlotUpDataLightUILight(state->Image());
    };
    // The change kind is dropped; only the touched fields decide.
    QObject::connect(state, &DeviceState::ImageChanged, page,
                     [follow](const ImageFields &fields, DeviceState::Change) { follow(fields); });
    QObject::connect(state, &DeviceState::FieldsShownAgain, page, follow);
    return page;
}

}  // namespace

QVector<HostedPage> HostedPages()
{
    return {
        {QStringLiteral("Lighting page"), &BuildLightingPage},
        {QStringLiteral("Alternative panels"), &BuildAlternativePanels},
    };
}

QWidget *DarkPage(QWidget *content)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("HostPage"));
    page->setAttribute(Qt::WA_StyledBackground, true);
    // The object-name selector keeps the colour off child widgets.
    page->setStyleSheet(QStringLiteral("#HostPage{background-color: rgb(24, 25, 29);}"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content, 0, Qt::AlignLeft | Qt::AlignTop);
    return page;
}
