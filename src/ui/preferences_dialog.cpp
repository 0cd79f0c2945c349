// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/preferences_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "net/env_proxy.h"
#include "net/tls_socket_io.h"
#include "project/entry.h"
#include "ui/dialog_parts.h"
#include "ui/field_checks.h"
#include "ui/help_context.h"
#include "ui/text_fields.h"

namespace qvl::ui {

namespace {
constexpr int kTextLength = 254;
constexpr int kTimeOutStep = 5;

QLineEdit* TextEdit(const char* name) { return ui::TextEdit(name, kTextLength); }
}  // namespace

TFOption::TFOption(Prompter& prompter, QWidget* parent)
    : QDialog(parent), prompter_(prompter), tabs_(Named(new QTabWidget, "PageControl1")) {
  setObjectName("TFOption");
  tabs_->addTab(GeneralTab(), "General Options");
  tabs_->addTab(ConnectionsTab(), "Connections");
  tabs_->addTab(AdvancedTab(), "Advanced");

  Button4 = Named(new QPushButton("&OK"), "Button4");
  Button5 = Named(new QPushButton("&Cancel"), "Button5");
  QDialogButtonBox* buttons = OkCancelButtons(this, Button4, Button5);
  connect(Button4, &QPushButton::clicked, this, &TFOption::Button4Click);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  layout->addWidget(buttons);
  SetEnterButton(this, Button4);
  resize(349, 237);
}

QWidget* TFOption::GeneralTab() {
  EdWebBrowser = TextEdit("EdWebBrowser");
  // Named in a refusal; it has no label of its own.
  EdWebBrowser->setAccessibleName("Web Browser");
  BGetBrowser = BrowseButton("BGetBrowser");
  BDetect = Named(new QPushButton("&Autodetect"), "BDetect");
  connect(BDetect, &QPushButton::clicked, this, &TFOption::BDetectClick);
  connect(BGetBrowser, &QPushButton::clicked, this, &TFOption::BGetBrowserClick);
  EdMinDisk = NumberBox("EdMinDisk", 0, 32767);
  EdMaxFileMb = NumberBox("EdMaxFileMb", 1, static_cast<int>(kLargestMaxFileMb));
  EdRenderPages = NumberBox("EdRenderPages", 1, kMostRenderPages);
  EdRenderPages->setToolTip("For entries that run their pages' scripts: pages loaded in Chromium at once");
  CBAbout = Named(new QCheckBox("Show About box at startup"), "CBAbout");

  auto* browserGroup = new QGroupBox("Web Browser");
  auto* browserRow = new QHBoxLayout(browserGroup);
  browserRow->addWidget(EdWebBrowser, 1);
  browserRow->addWidget(BGetBrowser);
  browserRow->addWidget(BDetect);
  auto* generalForm = new QFormLayout;
  generalForm->addRow("Minimum Disk Space (MB)", EdMinDisk);
  generalForm->addRow("Largest File (MB)", EdMaxFileMb);
  generalForm->addRow("Pages Rendered at Once", EdRenderPages);
  generalForm->addRow(CBAbout);
  auto* general = new QWidget;
  auto* generalLayout = new QVBoxLayout(general);
  generalLayout->addWidget(browserGroup);
  generalLayout->addLayout(generalForm);
  generalLayout->addStretch();
  return general;
}

QWidget* TFOption::ConnectionsTab() {
  UpDownCnx = NumberBox("UpDownCnx", 1, 100);
  UpDownPerHost = NumberBox("UpDownPerHost", 1, 100);
  UpDownTimeOut = NumberBox("UpDownTimeOut", 5, 120, kTimeOutStep);
  UpDownMaxRe = NumberBox("UpDownMaxRe", 1, 20);
  auto* connections = new QWidget;
  auto* connectionForm = new QFormLayout(connections);
  connectionForm->addRow("Max Concurrent Connections:", UpDownCnx);
  connectionForm->addRow("Max Connections to one Host:", UpDownPerHost);
  connectionForm->addRow("Timeout (seconds):", UpDownTimeOut);
  connectionForm->addRow("Max Retries before error:", UpDownMaxRe);
  connectionForm->addRow(PaceGroup());
  return connections;
}

QWidget* TFOption::AdvancedTab() {
  auto* advanced = new QWidget;
  auto* advancedLayout = new QVBoxLayout(advanced);
  advancedLayout->addLayout(ProxyForm());
  EdUser = TextEdit("EdUser");
  EdPass = TextEdit("EdPass");
  EdPass->setEchoMode(QLineEdit::Password);
  advancedLayout->addWidget(CredentialsGroup(EdUser, EdPass));
  advancedLayout->addWidget(SecureGroup());
  return advanced;
}

QLayout* TFOption::ProxyForm() {
  CBProxy = Named(new QCheckBox("Use HTTP proxy server"), "CBProxy");
  connect(CBProxy, &QCheckBox::clicked, this, &TFOption::CBProxyClick);
  EdProxyAdd = TextEdit("EdProxyAdd");
  // 0 stands for a port not chosen yet; a proxy in use needs a real one.
  EdProxyPort = NumberBox("EdProxyPort", 0, 65535);
  LBEnvProxy = Named(new QLabel, "LBEnvProxy");
  LBEnvProxy->setWordWrap(true);
  auto* proxyForm = new QFormLayout;
  proxyForm->addRow(CBProxy);
  proxyForm->addRow("Proxy Address:", EdProxyAdd);
  proxyForm->addRow("Proxy Port:", EdProxyPort);
  proxyForm->addRow(LBEnvProxy);
  return proxyForm;
}

QWidget* TFOption::SecureGroup() {
  EdCaFile = TextEdit("EdCaFile");
  EdCaFile->setProperty("qvlMaxBytes", static_cast<int>(sizeof TPreferences{}.CaFile) - 1);
  // Named in a refusal; it has no label of its own.
  EdCaFile->setAccessibleName("Trusted CA file");
  BCaFile = BrowseButton("BCaFile");
  connect(BCaFile, &QPushButton::clicked, this, &TFOption::BCaFileClick);
  CBInsecure = Named(new QCheckBox("Accept unverified certificates (insecure)"), "CBInsecure");
  auto* secure = new QGroupBox("Secure Connections (https)");
  auto* caRow = new QHBoxLayout;
  caRow->addWidget(EdCaFile, 1);
  caRow->addWidget(BCaFile);
  auto* secureForm = new QFormLayout(secure);
  secureForm->addRow("Trusted CA file:", caRow);
  secureForm->addRow(CBInsecure);
  return secure;
}

// Who the crawl says it is and how fast it goes; a change counts from the
// next crawl on.
QWidget* TFOption::PaceGroup() {
  CBAgent = Named(new QComboBox, "CBAgent");
  CBAgent->setEditable(true);
  // Sized by a usual name, not by the longest browser name in the list:
  // the dialog would be wider than the screen at large fonts.
  CBAgent->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  CBAgent->setMinimumContentsLength(32);
  for (const std::string& agent : UserAgentChoices()) CBAgent->addItem(QString::fromStdString(agent));
  CBAgent->setAccessibleName("User-Agent");
  CBAgent->setToolTip("The name every request gives; servers may answer old browsers' names with old pages.");
  EdDelay = NumberBox("EdDelay", 0, static_cast<int>(kMaxDelayMs));
  EdBandwidth = NumberBox("EdBandwidth", 0, static_cast<int>(kMaxBandwidthKBs));
  EdDelay->setToolTip(
      "Milliseconds between two requests to one host (0: none); a site's Crawl-delay\n"
      "and an entry's own delay count when they are longer.");
  EdBandwidth->setToolTip("The whole crawl's bandwidth, across all connections (0: no cap).");
  auto* group = new QGroupBox("Manners");
  auto* form = new QFormLayout(group);
  form->addRow("User-Agent:", CBAgent);
  form->addRow("Delay between requests to one host (ms):", EdDelay);
  form->addRow("Bandwidth (KB/s, 0 = no cap):", EdBandwidth);
  auto* note = new QLabel("These apply from the next crawl on.");
  note->setObjectName("LBPaceNote");
  form->addRow(note);
  return group;
}

void TFOption::Load(const TPreferences& prefs) {
  EdWebBrowser->setText(FieldText(prefs.WebBrowser));
  EdMinDisk->setValue(prefs.MinDisk);
  CBAbout->setChecked(prefs.ShowAbout != 0);
  EdMaxFileMb->setValue(static_cast<int>(prefs.MaxFileMb));
  EdRenderPages->setValue(prefs.MaxRenderPages);
  UpDownCnx->setValue(prefs.MaxConnections);
  UpDownPerHost->setValue(MaxPerHostNumber(prefs));
  UpDownTimeOut->setValue(prefs.TimeOut);
  UpDownMaxRe->setValue(prefs.MaxRetries);
  CBProxy->setChecked(prefs.UseProxy != 0);
  EdProxyAdd->setText(FieldText(prefs.ProxyAddress));
  EdProxyPort->setValue(ProxyPortNumber(prefs));
  EdUser->setText(FieldText(prefs.HttpUser));
  EdPass->setText(FieldText(prefs.HttpPass));
  EdCaFile->setText(FieldText(prefs.CaFile));
  CBInsecure->setChecked(prefs.AcceptUnverified != 0);
  CBAgent->setCurrentText(QString::fromUtf8(UserAgentOf(prefs)));
  EdDelay->setValue(static_cast<int>(prefs.DelayMs));
  EdBandwidth->setValue(static_cast<int>(prefs.BandwidthKBs));
  CBProxyClick();
  tabs_->setCurrentIndex(0);
}

void TFOption::Store(TPreferences& prefs) const {
  StoreField(prefs.WebBrowser, EdWebBrowser->text().trimmed());
  StoreField(prefs.HttpUser, EdUser->text());
  StoreField(prefs.HttpPass, EdPass->text());
  StoreField(prefs.ProxyAddress, EdProxyAdd->text().trimmed());
  StoreField(prefs.CaFile, CaFilePath());
  prefs.AcceptUnverified = CBInsecure->isChecked() ? 1 : 0;
  prefs.MinDisk = static_cast<std::int16_t>(EdMinDisk->value());
  prefs.MaxFileMb = static_cast<std::uint32_t>(EdMaxFileMb->value());
  prefs.MaxRenderPages = static_cast<std::int16_t>(EdRenderPages->value());
  prefs.MaxConnections = static_cast<std::int16_t>(UpDownCnx->value());
  prefs.MaxPerHost = static_cast<std::int16_t>(UpDownPerHost->value());
  prefs.TimeOut = static_cast<std::int16_t>(UpDownTimeOut->value());
  prefs.MaxRetries = static_cast<std::int16_t>(UpDownMaxRe->value());
  // Kept in 16 bits; read back unsigned (ProxyPortNumber).
  prefs.ProxyPort = static_cast<std::int16_t>(static_cast<std::uint16_t>(EdProxyPort->value()));
  prefs.UseProxy = CBProxy->isChecked() ? 1 : 0;
  prefs.ShowAbout = CBAbout->isChecked() ? 1 : 0;
  // The program's own name is kept as none, so it follows the version.
  const QString agent = CBAgent->currentText().trimmed();
  StoreField(prefs.UserAgent, agent == QString::fromUtf8(DefaultUserAgent()) ? QString() : agent);
  prefs.DelayMs = static_cast<std::uint32_t>(EdDelay->value());
  prefs.BandwidthKBs = static_cast<std::uint32_t>(EdBandwidth->value());
}

bool TFOption::EditPreferences(TPreferences& prefs, int helpContext) {
  Load(prefs);
  // Typing goes to the first field, not to the first button of the focus chain.
  EdWebBrowser->setFocus();
  setWindowTitle("Preferences");
  SetHelpContext(this, helpContext);
  if (exec() != QDialog::Accepted) return false;
  Store(prefs);
  return true;
}

void TFOption::Button4Click() {
  auto refuse = [this](QWidget* field, const char* text) { RefuseField(this, prompter_, field, text); };
  if (!FieldsFit(this, prompter_)) return;
  if (UpDownTimeOut->value() % kTimeOutStep != 0) return refuse(UpDownTimeOut, "use 5 to 120 in steps of 5.");
  const QString agent = CBAgent->currentText().trimmed();
  if (agent.contains('\r') || agent.contains('\n'))
    return refuse(CBAgent, "the User-Agent must be one line.");
  if (agent.toUtf8().size() >= static_cast<qsizetype>(sizeof TPreferences{}.UserAgent)) {
    return refuse(CBAgent, "the User-Agent is longer than 254 characters.");
  }
  if (CBProxy->isChecked() && EdProxyPort->value() < 1) {
    return refuse(EdProxyPort, "a proxy in use needs a port from 1 to 65535.");
  }
  if (CBProxy->isChecked() && EdProxyAdd->text().trimmed().isEmpty()) {
    return refuse(EdProxyAdd, "name the proxy server when the proxy is used.");
  }
  const QByteArray caFile = CaFilePath().toUtf8();
  if (!caFile.isEmpty() && !IsUsableCaFile(caFile.constData())) {
    return refuse(EdCaFile, "this must be a readable file of PEM certificates.");
  }
  if (caFile.size() >= static_cast<qsizetype>(sizeof TPreferences{}.CaFile)) {
    return refuse(EdCaFile, "the full path is too long for the preferences.");
  }
  accept();
}

// Absolute, so that a crawl started from another directory finds it.
QString TFOption::CaFilePath() const {
  const QString typed = EdCaFile->text().trimmed();
  return typed.isEmpty() ? typed : QFileInfo(typed).absoluteFilePath();
}

void TFOption::CBProxyClick() {
  EdProxyAdd->setEnabled(CBProxy->isChecked());
  EdProxyPort->setEnabled(CBProxy->isChecked());
  // Without a proxy here, the environment's is used, as curl and wget use it.
  const ProxyEnvironment env = ProxyEnvironment::FromProcess();
  QString text;
  if (!env.httpProxy.empty()) text += QString("%1=%2 ").arg(env.httpFrom.c_str(), env.httpProxy.c_str());
  if (!env.httpsProxy.empty()) text += QString("%1=%2 ").arg(env.httpsFrom.c_str(), env.httpsProxy.c_str());
  if (!env.noProxy.empty()) text += QString("no_proxy=%1").arg(env.noProxy.c_str());
  LBEnvProxy->setText(text.isEmpty() ? QString("Without a proxy here the crawl connects directly.")
                                     : "Without a proxy here the environment's is used: " + text.trimmed());
  LBEnvProxy->setEnabled(!CBProxy->isChecked());
}

void TFOption::BDetectClick() {
  char detected[sizeof TPreferences{}.WebBrowser] = "";
  if (DetectBrowser(detected, sizeof detected)) EdWebBrowser->setText(FieldText(detected));
}

void TFOption::BGetBrowserClick() {
  const QString chosen = prompter_.ChooseOpenFile(this, "Choose the web browser",
                                                  EdWebBrowser->text().left(260), "Programs (*)");
  if (!chosen.isEmpty()) EdWebBrowser->setText(chosen);
}

void TFOption::BCaFileClick() {
  const QString chosen = prompter_.ChooseOpenFile(this, "Choose the trusted certificates", EdCaFile->text(),
                                                  "Certificates (*.pem *.crt);;All files (*)");
  if (!chosen.isEmpty()) EdCaFile->setText(chosen);
}

bool EditPreferencesDialog(QWidget* parent, TPreferences& prefs, Prompter& prompter) {
  TFOption dialog(prompter, parent);
  return dialog.EditPreferences(prefs, kHelpPreferences);
}

}  // namespace qvl::ui
