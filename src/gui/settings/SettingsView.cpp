/*
 * Builds the Settings page. It creates the five models from AppState's stores, wraps each in its
 * section, and stacks the seven sections as titled group boxes in a vertical scroll area. The
 * models are children of the view and the sections hold references to them, so all of them go with
 * the view. The ContactsDiagnostics object is owned through m_diagnostics.
 */
#include "gui/settings/SettingsView.h"

#include <QGroupBox>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/platform/DeploymentConfig.h"
#include "gui/common/DesktopServices.h"
#include "gui/common/Theme.h"
#include "gui/settings/AppContactsDiagnostics.h"
#include "gui/settings/BoxesModel.h"
#include "gui/settings/BoxesSection.h"
#include "gui/settings/CarriersSection.h"
#include "gui/settings/DiagnosticsModel.h"
#include "gui/settings/DiagnosticsSection.h"
#include "gui/settings/KeysModel.h"
#include "gui/settings/KeysSection.h"
#include "gui/settings/PrintersModel.h"
#include "gui/settings/PrintersSection.h"
#include "gui/settings/ProfilesModel.h"
#include "gui/settings/ProfilesSection.h"
#include "gui/settings/ScaleSection.h"
#include "gui/state/AppState.h"

namespace postwick::gui::settings {

// Delegates to the second constructor with an AppContactsDiagnostics built from the state's
// contacts and settings; that constructor accepts any other ContactsDiagnostics instead.
SettingsView::SettingsView(state::AppState& state, QWidget* parent)
    : SettingsView(state, std::make_unique<AppContactsDiagnostics>(state.appleContacts(), state.settings()), parent)
{
}

SettingsView::SettingsView(state::AppState& state, std::unique_ptr<ContactsDiagnostics> diagnostics, QWidget* parent)
    : Page(parent)
    , m_state(state)
    , m_diagnostics(std::move(diagnostics))
{
    setObjectName(QStringLiteral("settingsPage"));
    m_keys = new KeysModel(
        state.keys(), state.keychain(), state.settings(), [&state] { state.announceChange(); }, this);
    m_profiles = new ProfilesModel(state.senders(), state.settings(), this);
    m_boxes = new BoxesModel(state.boxes(), this);
    m_printers = new PrintersModel(state.labelPrinter(), state.settings(), this);
    // The model gets a reference to the object m_diagnostics owns. That object was moved in by the
    // initialiser list, so it already exists here.
    m_diagnosticsModel = new DiagnosticsModel(*m_diagnostics, state.settings(), this);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("settingsScrollArea"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The content widget has no parent until setWidget hands it to the scroll area.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(18);
    const QString supportName = QString::fromStdString(platform::supportContactName(state.config().supportContact));
    // Sections are created without a parent and are reparented when added to their group's layout.
    const std::pair<const char*, QWidget*> groups[] = {
        {"Shippo API Keys", new KeysSection(*m_keys)},
        {"Return Address Profiles (From)", new ProfilesSection(*m_profiles)},
        {"Custom Boxes (ULINE SKUs)", new BoxesSection(*m_boxes)},
        {"Printers", new PrintersSection(*m_printers)},
        {"USB Scale", new ScaleSection(state.scale())},
        {"Address Book Diagnostics",
         new DiagnosticsSection(*m_diagnosticsModel, state.desktop().fileDialogs, supportName)},
        {"Carriers", new CarriersSection},
    };
    for (const auto& [title, section] : groups) {
        auto* group = new QGroupBox(QString::fromUtf8(title), content);
        group->setFont(Theme::headline());
        // Set explicitly so the section does not inherit the group box's headline font.
        section->setFont(Theme::body());
        auto* inside = new QVBoxLayout(group);
        inside->setContentsMargins(0, 4, 0, 0);
        inside->addWidget(section);
        group->setMaximumWidth(760);
        // Each group as tall as its content; the space left stays below the last one.
        column->addWidget(group, 0, Qt::AlignTop);
    }
    column->addStretch();
    scroll->setWidget(content);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(scroll);
}

SettingsView::~SettingsView() = default;

void SettingsView::onShown()
{
    (void)m_printers->refreshPrinters();
    m_keys->refreshKeys();
}

} // namespace postwick::gui::settings
