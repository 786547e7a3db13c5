/*
 * A fixed-width sheet that offers the checker's available version, shows the download, and then
 * offers a quit and relaunch into the staged update. The constructor builds every widget once.
 * refresh() then shows, hides and relabels them from the checker's phase, busy flag, progress and
 * status, and it reruns whenever any of the four change signals fires. The sheet keeps its own
 * copy of the offered UpdateInfo and replaces it only when availableChanged brings a different
 * version. Both buttons call back into the checker, and an event filter on the parent blocks
 * closing and Esc while a busy checker still has an offer.
 */
#include "gui/updates/UpdatePromptView.h"

#include <cmath>

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include "gui/common/Theme.h"
#include "gui/updates/UpdateChecker.h"

namespace postwick::gui::updates {

namespace {

QString cssColor(const QColor& color)
{
    // HexArgb keeps the alpha channel, so semi-transparent colours such as the notes fill stay
    // transparent in a style sheet.
    return color.name(QColor::HexArgb);
}

QLabel* plainLabel(QWidget* parent, const QFont& font, const QString& objectName)
{
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    // Plain text shows feed notes, versions and error messages literally rather than parsing them
    // as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    return label;
}

} // namespace

UpdatePromptView::UpdatePromptView(UpdateChecker& updater, QWidget* parent)
    : QWidget(parent)
    , m_updater(updater)
    , m_info(updater.available().value_or(postwick::updates::UpdateInfo{}))
{
    setObjectName(QStringLiteral("updatePromptView"));
    setFixedWidth(440);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(14);

    // The icon row is added only when the application has a window icon.
    if (const QIcon icon = QApplication::windowIcon(); !icon.isNull()) {
        auto* iconLabel = new QLabel(this);
        iconLabel->setObjectName(QStringLiteral("appIconLabel"));
        iconLabel->setPixmap(icon.pixmap(76, 76));
        iconLabel->setFixedSize(76, 76);
        layout->addWidget(iconLabel, 0, Qt::AlignHCenter);
    }
    auto* title = new QLabel(QStringLiteral("Update Available"), this);
    title->setObjectName(QStringLiteral("titleLabel"));
    title->setFont(Theme::title2(QFont::Bold));
    title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(title);

    m_versionLine = plainLabel(this, Theme::callout(), QStringLiteral("versionLabel"));
    m_versionLine->setAlignment(Qt::AlignHCenter);
    m_versionLine->setStyleSheet(QStringLiteral("color: %1").arg(cssColor(Theme::secondaryText())));
    layout->addWidget(m_versionLine);

    auto* recommendation = new QLabel(this);
    recommendation->setObjectName(QStringLiteral("recommendationLabel"));
    // Rich text is needed for the bold coloured span; this text is fixed, unlike the labels filled
    // from the feed.
    recommendation->setTextFormat(Qt::RichText);
    recommendation->setFont(Theme::callout());
    recommendation->setAlignment(Qt::AlignHCenter);
    recommendation->setWordWrap(true);
    recommendation->setText(
        QStringLiteral("It is <b style=\"color:%1\">HIGHLY RECOMMENDED</b> that you stay up to date.")
            .arg(Theme::orange().name()));
    layout->addWidget(recommendation);

    // The label is created without a parent; setWidget hands it to the scroll area.
    m_notes = plainLabel(nullptr, Theme::caption(), QStringLiteral("notesLabel"));
    m_notes->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    m_notes->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_notesBox = new QScrollArea(this);
    m_notesBox->setObjectName(QStringLiteral("notesScrollArea"));
    m_notesBox->setWidget(m_notes);
    m_notesBox->setWidgetResizable(true);
    m_notesBox->setFrameShape(QFrame::NoFrame);
    m_notesBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Margins of 8 on each side add up to the 16 of vertical padding in the height limit below.
    m_notes->setContentsMargins(8, 8, 8, 8);
    // At most 110 for the notes, plus the padding around them.
    m_notesBox->setMaximumHeight(110 + 16);
    QColor fill = Theme::secondaryText();
    // The fill is the secondary text colour at 10% opacity.
    fill.setAlphaF(0.1F);
    m_notesBox->setStyleSheet(QStringLiteral("QScrollArea#notesScrollArea { background: %1; border-radius: 8px; }"
                                             "QLabel#notesLabel { background: transparent; }")
                                  .arg(cssColor(fill)));
    // The viewport doesn't paint itself, so the area's rounded background shows through.
    m_notesBox->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_notesBox);

    m_downloading = new QWidget(this);
    m_downloading->setObjectName(QStringLiteral("downloadingWidget"));
    auto* downloadingLayout = new QVBoxLayout(m_downloading);
    downloadingLayout->setContentsMargins(0, 0, 0, 0);
    downloadingLayout->setSpacing(8);
    m_bar = new QProgressBar(m_downloading);
    m_bar->setObjectName(QStringLiteral("downloadProgressBar"));
    m_bar->setTextVisible(false);
    downloadingLayout->addWidget(m_bar);
    m_downloadLine = plainLabel(m_downloading, Theme::caption(), QStringLiteral("downloadLabel"));
    m_downloadLine->setAlignment(Qt::AlignHCenter);
    m_downloadLine->setStyleSheet(QStringLiteral("color: %1").arg(cssColor(Theme::secondaryText())));
    downloadingLayout->addWidget(m_downloadLine);
    layout->addWidget(m_downloading);

    m_ready = plainLabel(this, Theme::callout(QFont::DemiBold), QStringLiteral("readyLabel"));
    m_ready->setAlignment(Qt::AlignHCenter);
    m_ready->setStyleSheet(QStringLiteral("color: %1").arg(Theme::green().name()));
    layout->addWidget(m_ready);

    m_status = plainLabel(this, Theme::caption(), QStringLiteral("statusLabel"));
    m_status->setAlignment(Qt::AlignHCenter);
    m_status->setStyleSheet(QStringLiteral("color: %1").arg(Theme::orange().name()));
    layout->addWidget(m_status);

    auto* buttons = new QHBoxLayout;
    m_left = new QPushButton(this);
    m_left->setObjectName(QStringLiteral("laterPushButton"));
    m_left->setAutoDefault(false);
    m_right = new QPushButton(this);
    m_right->setObjectName(QStringLiteral("updatePushButton"));
    m_right->setMinimumWidth(150);
    // The update button is the default, and the later button isn't auto-default, so Return starts
    // the update or relaunch.
    m_right->setDefault(true);
    buttons->addWidget(m_left);
    buttons->addStretch(1);
    buttons->addWidget(m_right);
    layout->addLayout(buttons);

    // Later and Not Now only clear the checker's offer.
    connect(m_left, &QPushButton::clicked, this, [this] { m_updater.dismissAvailable(); });
    connect(m_right, &QPushButton::clicked, this, [this] {
        // One button serves two steps, chosen by phase; installUpdate itself still refuses while
        // busy or without an offer.
        if (m_updater.phase() == UpdateChecker::Phase::Ready) {
            m_updater.relaunchNow();
        }
        else {
            m_updater.installUpdate();
        }
    });
    for (auto signal : {&UpdateChecker::busyChanged, &UpdateChecker::statusChanged, &UpdateChecker::phaseChanged,
                        &UpdateChecker::progressChanged}) {
        // refresh reads all state fresh, so the order in which these signals arrive doesn't
        // matter.
        connect(&m_updater, signal, this, &UpdatePromptView::refresh);
    }
    // The sheet is keyed on the version: a check that finds another one shows that one.
    connect(&m_updater, &Updater::availableChanged, this, [this] {
        // The same version is ignored, and a cleared offer leaves the last shown info in place.
        if (const auto& available = m_updater.available(); available && available->version != m_info.version) {
            m_info = *available;
            showInfo();
        }
    });
    if (parent != nullptr) {
        // The filter on the parent is what lets eventFilter block the sheet's close box and Esc.
        parent->installEventFilter(this);
    }
    showInfo();
}

void UpdatePromptView::showInfo()
{
    m_versionLine->setText(
        QStringLiteral("Postwick %1 is ready — you're on %2.")
            .arg(QString::fromStdString(m_info.version), QString::fromStdString(m_updater.currentVersion())));
    m_notes->setText(QString::fromStdString(m_info.notes));
    // Empty notes hide the whole box.
    m_notesBox->setVisible(!m_info.notes.empty());
    refresh();
}

void UpdatePromptView::refresh()
{
    const auto phase = m_updater.phase();
    const bool busy = m_updater.busy();
    const QString version = QString::fromStdString(m_info.version);

    m_downloading->setVisible(phase == UpdateChecker::Phase::Downloading);
    if (const auto progress = m_updater.progress()) {
        // A range of 1000 gives per-mille steps; for example, 0.4567 sets the bar to 457 and the
        // label to 45%, because the percent is truncated.
        m_bar->setRange(0, 1000);
        m_bar->setValue(static_cast<int>(std::lround(*progress * 1000)));
        const int percent = static_cast<int>(std::trunc(*progress * 100));
        m_downloadLine->setText(QStringLiteral("Downloading v%1…  %2%").arg(version, QString::number(percent)));
    }
    else {
        m_bar->setRange(0, 0); // indeterminate
        m_downloadLine->setText(QStringLiteral("Downloading v%1…").arg(version));
    }
    m_ready->setVisible(phase == UpdateChecker::Phase::Ready);
    m_ready->setText(QStringLiteral("v%1 downloaded — ready to install.").arg(version));
    // Status shows only when Idle; for example, "Update failed: …" appears after fail() resets the
    // phase, while during a download the text sits on the download line.
    m_status->setVisible(phase == UpdateChecker::Phase::Idle && !m_updater.status().isEmpty());
    m_status->setText(m_updater.status());

    m_left->setText(phase == UpdateChecker::Phase::Ready ? QStringLiteral("Not Now") : QStringLiteral("Later"));
    // Disabled while busy, so the offer can't be dismissed in the middle of a check or download.
    m_left->setEnabled(!busy);
    if (phase == UpdateChecker::Phase::Ready) {
        // "&&": an "&" of its own, not a keyboard mnemonic.
        m_right->setText(QStringLiteral("Quit && Relaunch"));
        m_right->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
        m_right->setEnabled(true);
        m_right->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; padding: 4px 12px; "
                                              "border-radius: 5px; }")
                                   .arg(Theme::green().name()));
    }
    else {
        // While busy, the button reads "Downloading…" and is disabled; its disabled text is
        // half-opaque white.
        m_right->setText(busy ? QStringLiteral("Downloading…") : QStringLiteral("Update && Restart"));
        m_right->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
        m_right->setEnabled(!busy);
        m_right->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; padding: 4px 12px; "
                                              "border-radius: 5px; } QPushButton:disabled { color: %2; }")
                                   .arg(Theme::brand().name(), cssColor(Theme::white(0.5))));
    }
}

bool UpdatePromptView::eventFilter(QObject* watched, QEvent* event)
{
    // While busy the sheet closes only when the offer goes away.
    if (watched == parentWidget() && m_updater.busy() && m_updater.hasAvailable()) {
        if (event->type() == QEvent::Close) {
            // Ignoring the close event and returning true keeps the parent open.
            event->ignore();
            return true;
        }
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            // Esc is swallowed before the parent sees it.
            return true;
        }
    }
    // All other events go on to the default handling.
    return QWidget::eventFilter(watched, event);
}

} // namespace postwick::gui::updates
