/*
 * Shows the sender profile chooser and a summary of the chosen return address. A user's pick in
 * the combo box goes to the model as a profile id. The model's sender and selection signals
 * rebuild the list through showProfiles, and its current-sender signal refreshes the summary
 * through showSummary. The Manage Profiles button only switches the application to its Settings
 * tab.
 */
#include "gui/newlabel/SenderSection.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "core/stores/SenderStore.h"
#include "gui/newlabel/NewLabelModel.h"
#include "gui/newlabel/SectionBox.h"
#include "gui/newlabel/SectionKit.h"
#include "gui/state/AppState.h"

namespace postwick::gui::newlabel {

SenderSection::SenderSection(NewLabelModel& model, state::AppState& state, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_state(state)
    , m_profiles(new QComboBox)
    , m_name(plainLabel({}, Theme::body(QFont::Bold), "senderNameLabel"))
    , m_line(plainLabel({}, Theme::caption(), "senderLineLabel"))
    , m_missing(plainLabel(qt(std::string(label::noSenderAddressText)), Theme::body(), "senderMissingLabel"))
{
    m_profiles->setObjectName(QStringLiteral("profileComboBox"));
    m_profiles->setFixedWidth(170);
    setColour(*m_line, Theme::secondaryText());
    setColour(*m_missing, Theme::orange());
    // A long name or address wraps in a narrow column rather than widen the form.
    m_name->setWordWrap(true);
    m_line->setWordWrap(true);
    m_missing->setWordWrap(true);

    auto* manage = new QPushButton(QStringLiteral("Manage Profiles…"));
    manage->setObjectName(QStringLiteral("manageProfilesPushButton"));
    manage->setFont(Theme::caption());

    auto* summary = new QVBoxLayout;
    summary->setSpacing(2);
    summary->addWidget(m_name);
    summary->addWidget(m_line);
    summary->addWidget(m_missing);

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(m_profiles, 0, Qt::AlignVCenter);
    row->addLayout(summary, 1);
    row->addWidget(manage, 0, Qt::AlignVCenter);

    auto* box = new SectionBox(QStringLiteral("From"));
    box->setObjectName(QStringLiteral("fromGroupBox"));
    box->setContent(row);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(box);

    // activated fires only for a user's choice, not for the setCurrentIndex in showProfiles, and
    // the item's data holds the profile id stored there.
    connect(m_profiles, &QComboBox::activated, this,
            [this](int index) { m_model.setSenderID(m_profiles->itemData(index).toString().toStdString()); });
    connect(manage, &QPushButton::clicked, this, [this] { m_state.setTab(state::MainTab::Settings); });
    connect(&m_model, &NewLabelModel::sendersChanged, this, &SenderSection::showProfiles);
    connect(&m_model, &NewLabelModel::senderIDChanged, this, &SenderSection::showProfiles);
    connect(&m_model, &NewLabelModel::currentSenderChanged, this, &SenderSection::showSummary);
    showProfiles();
    showSummary();
}

void SenderSection::showProfiles()
{
    // Blocked while the list is cleared and refilled, so the rebuild emits no index changes.
    const QSignalBlocker blocker(m_profiles);
    const std::vector<std::string> titles = m_model.profileItems();
    const auto& profiles = m_state.senders().profiles();
    m_profiles->clear();
    // Titles and profiles are paired by index; the loop stops at the shorter list, so any extra
    // entry in either is left out.
    for (std::size_t i = 0; i < titles.size() && i < profiles.size(); ++i) {
        m_profiles->addItem(qt(titles[i]), qt(profiles[i].id));
    }
    const auto selection = m_model.profileSelection();
    // With no selection, or with an id that is not in the list, the index is -1 and the combo
    // shows nothing chosen.
    m_profiles->setCurrentIndex(selection ? m_profiles->findData(qt(*selection)) : -1);
}

void SenderSection::showSummary()
{
    const auto summary = m_model.senderSummary();
    // Without a summary only the missing-address text shows; the name and line keep their previous
    // text, hidden.
    m_name->setVisible(summary.has_value());
    m_line->setVisible(summary.has_value());
    m_missing->setVisible(!summary);
    if (summary) {
        m_name->setText(qt(summary->first));
        m_line->setText(qt(summary->second));
    }
}

} // namespace postwick::gui::newlabel
