// The yardstick of the program's start: a bare Qt Widgets program that shows one dialog,
// about the size of the login and with a title the same search finds, and waits until it is
// ended. Nothing of the program is linked in: what it costs is what any Qt window costs.
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLineEdit>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Entrar Gestão (diálogo puro)"));
    auto *layout = new QFormLayout(&dialog);
    layout->addRow(QStringLiteral("Usuário"), new QLineEdit(&dialog));
    auto *senha = new QLineEdit(&dialog);
    senha->setEchoMode(QLineEdit::Password);
    layout->addRow(QStringLiteral("Senha"), senha);
    auto *botoes = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(botoes, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(botoes, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addRow(botoes);
    dialog.show();
    return app.exec();
}
