/*
 * Builds the sign-in screen: a logo over a fixed-width SignInCard with title, explanation, email
 * and password fields, the Remember-me box, error and scan notes, and a button stacked over a busy
 * bar. The email field and the box mirror stored settings: the email is written on each change,
 * and the box is re-read whenever its key changes from anywhere. AppState's busy and error signals
 * drive refresh, which also resizes the card to its content. The constructor starts
 * fillSavedCredentials once, and it checks after each suspension that the view still exists. A
 * SignInScanGuard on both fields takes back a scanned invoice and shows the note.
 */
#include "gui/signin/LoginView.h"

#include <optional>
#include <string>
#include <utility>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "core/platform/Settings.h"
#include "core/shipping/Keychain.h"
#include "gui/brand/AppResources.h"
#include "gui/brand/NVLogo.h"
#include "gui/common/Background.h"
#include "gui/common/Theme.h"
#include "gui/signin/SignInCard.h"
#include "gui/signin/SignInScanGuard.h"
#include "gui/state/AppState.h"

namespace postwick::gui::signin {
namespace {

// Plain text keeps an error or note from being read as markup; word wrap lets a long one take more
// lines, which refresh then sizes the card for.
QLabel* makeLabel(const QString& text, const QFont& font, const QColor& colour, const QString& name)
{
    auto* label = new QLabel(text);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, colour);
    label->setPalette(colours);
    return label;
}

} // namespace

LoginView::LoginView(state::AppState& state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_card(new SignInCard)
    , m_email(new QLineEdit)
    , m_password(new QLineEdit)
    , m_remember(new QCheckBox(QStringLiteral("Remember me on this Mac")))
    , m_error(makeLabel(QString(), Theme::caption(), Theme::lightRed(), QStringLiteral("errorLabel")))
    , m_scanNote(makeLabel(QString::fromUtf8(scanRefusedText), Theme::caption(QFont::DemiBold), Theme::brand(),
                           QStringLiteral("scanNoteLabel")))
    , m_signIn(new QPushButton(QStringLiteral("Sign in")))
    , m_spinner(new QProgressBar)
{
    setObjectName(QStringLiteral("loginView"));
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Theme::brand());
    setPalette(colours);

    auto* card = m_card;
    card->setObjectName(QStringLiteral("cardWidget"));
    // The fixed width is what refresh measures the card's wrapped height at.
    card->setFixedWidth(380);

    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(28, 28, 28, 28);
    rows->setSpacing(14);
    rows->addWidget(
        makeLabel(QStringLiteral("Postwick"), Theme::title(QFont::Bold), Theme::brand(), QStringLiteral("titleLabel")));
    rows->addWidget(makeLabel(QStringLiteral("Sign in with your quillon account (requires the office VPN). Your login "
                                             "is sent straight to quillon; check “Remember me” to stay signed in on "
                                             "this Mac."),
                              Theme::caption(), Theme::lightSecondaryText(), QStringLiteral("explanationLabel")));

    m_email->setObjectName(QStringLiteral("emailLineEdit"));
    m_email->setPlaceholderText(QStringLiteral("Email or username"));
    // Pre-filled from the last stored email, or left empty when none is stored.
    m_email->setText(QString::fromStdString(m_state.settings().stringValue(emailKey).value_or(std::string())));
    rows->addWidget(m_email);

    m_password->setObjectName(QStringLiteral("passwordLineEdit"));
    m_password->setPlaceholderText(QStringLiteral("Password"));
    m_password->setEchoMode(QLineEdit::Password);
    rows->addWidget(m_password);

    m_remember->setObjectName(QStringLiteral("rememberCheckBox"));
    m_remember->setFont(Theme::callout());
    // The blocker inside showRemember keeps this first load from writing the setting back.
    showRemember();
    rows->addWidget(m_remember, 0, Qt::AlignLeft);

    rows->addWidget(m_error);
    // Hidden until the guard refuses a scan.
    m_scanNote->hide();
    rows->addWidget(m_scanNote);

    // The button's label gives way to a spinner while a sign-in runs.
    auto* buttonArea = new QWidget;
    auto* stack = new QStackedLayout(buttonArea);
    stack->setStackingMode(QStackedLayout::StackAll);
    m_signIn->setObjectName(QStringLiteral("signInPushButton"));
    m_signIn->setDefault(true);
    m_signIn->setMinimumHeight(30);
    m_spinner->setObjectName(QStringLiteral("signInProgressBar"));
    // A range of 0 to 0 makes the bar run as a busy indicator with no amount.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(60, 6);
    auto* spinnerHolder = new QWidget;
    // The holder is added first and so is the current page, which StackAll raises above the
    // button. Passing mouse events through lets clicks reach the button underneath.
    spinnerHolder->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* spinnerRow = new QVBoxLayout(spinnerHolder);
    spinnerRow->addWidget(m_spinner, 0, Qt::AlignCenter);
    stack->addWidget(spinnerHolder);
    stack->addWidget(m_signIn);
    rows->addWidget(buttonArea);

    auto* column = new QVBoxLayout(this);
    column->addStretch(1);
    column->addWidget(new brand::NVLogo(92, this), 0, Qt::AlignHCenter);
    column->addSpacing(24);
    column->addWidget(card, 0, Qt::AlignHCenter);
    column->addStretch(1);

    connect(m_email, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Every edit is stored at once, whether or not a sign-in later succeeds.
        m_state.settings().setValue(emailKey, text.toStdString());
        refresh();
    });
    connect(m_password, &QLineEdit::textChanged, this, [this] { refresh(); });
    auto* scanGuard = new SignInScanGuard(m_state.config(), this);
    scanGuard->watch(m_email);
    scanGuard->watch(m_password);
    connect(scanGuard, &SignInScanGuard::scanRefused, this, [this] { showScanNote(true); });
    // The note goes once the clerk types again.
    for (QLineEdit* field : {m_email, m_password}) {
        // textEdited fires only for the user's own edits, not for setText. So the guard's
        // take-back and the saved-credential fill do not hide the note.
        connect(field, &QLineEdit::textEdited, this, [this] { showScanNote(false); });
    }
    // Return signs in only under the same test that enables the button.
    connect(m_password, &QLineEdit::returnPressed, this, [this] {
        if (canSignIn()) {
            signIn();
        }
    });
    connect(m_remember, &QCheckBox::toggled, this, [this](bool on) { m_state.settings().setValue(rememberKey, on); });
    // The observer is a plain callback held by Settings, not a Qt connection, so destroying the
    // view does not cut it. The QPointer turns a late call into nothing, and the destructor
    // removes the observer too.
    QPointer<LoginView> self(this);
    m_rememberObserver = m_state.settings().addObserver([self](const std::string& key) {
        if (self && key == rememberKey) {
            self->showRemember();
        }
    });
    connect(m_signIn, &QPushButton::clicked, this, [this] {
        if (canSignIn()) {
            signIn();
        }
    });
    connect(&m_state, &state::AppState::loginBusyChanged, this, [this] { refresh(); });
    connect(&m_state, &state::AppState::loginErrorChanged, this, [this] { refresh(); });
    refresh();
    (void)fillSavedCredentials();
}

void LoginView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Typing starts in the first field still to fill, without a click, whenever the screen appears.
    (m_email->text().isEmpty() ? m_email : m_password)->setFocus();
}

void LoginView::paintEvent(QPaintEvent* /*event*/)
{
    // The card's shadow falls on this screen's background.
    QPainter painter(this);
    // The background comes from automatic fill; this adds only the shadow outside the card.
    m_card->paintShadowAround(painter);
}

LoginView::~LoginView()
{
    m_state.settings().removeObserver(m_rememberObserver);
}

void LoginView::showRemember()
{
    // The blocker stops toggled from firing, so showing the stored value never writes it back to
    // settings.
    const QSignalBlocker blocker(m_remember);
    m_remember->setChecked(m_state.settings().boolValue(rememberKey).value_or(false));
}

bool LoginView::canSignIn() const
{
    // Both fields must be non-empty and no sign-in may be running. The same test sets the button's
    // enabled state and gates Return and clicks.
    return !m_state.loginBusy() && !m_email->text().isEmpty() && !m_password->text().isEmpty();
}

void LoginView::refresh()
{
    const auto& error = m_state.loginError();
    // With no error the label is hidden and takes no room in the layout.
    m_error->setVisible(error.has_value());
    m_error->setText(error.value_or(QString()));
    const bool busy = m_state.loginBusy();
    // The text is cleared while busy so it does not sit over the spinner drawn on the button.
    m_signIn->setText(busy ? QString() : QStringLiteral("Sign in"));
    m_spinner->setVisible(busy);
    m_signIn->setEnabled(canSignIn());
    // Wrapped lines need the height they take at the card's fixed width.
    m_card->setFixedHeight(m_card->layout()->totalHeightForWidth(m_card->width()));
}

void LoginView::showScanNote(bool shown)
{
    // isVisibleTo(m_card) reads the note's own state even before the card is on screen. An
    // unchanged state returns early, so refresh is not re-run for every keystroke.
    if (m_scanNote->isVisibleTo(m_card) == shown) {
        return;
    }
    m_scanNote->setVisible(shown);
    refresh();
}

void LoginView::signIn()
{
    // A note left from a refused scan goes when a real sign-in starts.
    showScanNote(false);
    // Exactly as typed: a password may begin or end with a space.
    (void)m_state.signIn(m_email->text(), m_password->text(), m_remember->isChecked());
}

QCoro::Task<> LoginView::fillSavedCredentials()
{
    QPointer<LoginView> self(this);
    // Kept as a local so the later awaits need not go through this; self is checked before any
    // member is touched.
    state::AppState* state = &m_state;
    const bool saved = co_await state->hasSavedCredentials();
    if (!self || !saved) {
        co_return;
    }
    shipping::Keychain* keychain = &m_state.keychain();
    // Only the keychain pointer is captured, so the read never reaches into the view.
    auto read = [keychain] { return std::pair{keychain->get("quillon.username"), keychain->get("quillon.password")}; };
    const auto [user, password] = co_await inBackground(read);
    if (!self) {
        co_return;
    }
    // An empty stored user name leaves the email field as it was. A stored password, even an empty
    // one, replaces the field.
    if (user && !user->empty()) {
        m_email->setText(QString::fromStdString(*user));
    }
    if (password) {
        m_password->setText(QString::fromStdString(*password));
    }
    // Reached only when saved credentials were reported, the view still exists and the fields have
    // been filled.
    co_await state->attemptAutoLogin();
}

} // namespace postwick::gui::signin
