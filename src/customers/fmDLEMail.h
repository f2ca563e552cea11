#pragma once
// fmDLEMail: one message to a list of customers or suppliers, one mail each, the merge fields
// filled from each recipient's row ("Enviar e-mail"), and the picker that adds recipients by
// filters ("Enviar para:").
//
// Each row of the list keeps its table (+1 customers, -1 suppliers) and its code in its data:
// the row is read again by that bound code when the mail goes, never from the caption. Merged
// values enter the HTML escaped; an address that is not one address (line breaks, a comma, no
// or several "@") is noted on its row and never handed to the mail service.

#include "shell/dl.h"

#include <QtCore/QVariant>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;
class TDataSet;

namespace fmDLEMail {
// Opens the composition dialog with the payee in its list (Tabela +1 customer, -1 supplier).
void SendMail(int Tabela, const QVariant &Codigo, const QString &Nome, const QString &EMail);
// Whether the text is one e-mail address the mail service may be given.
bool EnderecoValido(const QString &EMail);
// The text with every merge field of the list replaced, HTML-escaped, by the row's value.
QString Mescla(const QString &Texto, TDataSet *Registro);
// The merge fields, in the picker's order.
const QStringList &Campos();
} // namespace fmDLEMail

class T_fmDLEMail : public T_fm {
    Q_OBJECT
public:
    explicit T_fmDLEMail(QWidget *parent = nullptr);
    ~T_fmDLEMail() override;

    // Appends a ticked row; the row selected and shown.
    QTreeWidgetItem *Adiciona(int Tabela, const QVariant &Codigo, const QString &Nome, const QString &EMail);
    // Sends to every ticked row; the number of mails that went out.
    int Envia();

    QTreeWidget *lvDestinatarios;
    QLineEdit *edAssunto;
    QComboBox *cbCampos;
    QPlainTextEdit *meMensagem;
    QPushButton *buPara, *buRemover, *buAnteriores, *buInserir, *buEnviar, *buFechar;

private:
    bool caixaAlta_ = true, semAcentuacao_ = true;
};

// The picker: the filters, a selection appended to the composition dialog's list.
class T_fmDLEMail_Favorecidos : public T_dl {
    Q_OBJECT
public:
    explicit T_fmDLEMail_Favorecidos(T_fmDLEMail *Destino, QWidget *parent = nullptr);

    struct TFiltro {
        int Tabela = 1;                 // +1 Clientes, -1 Fornecedores
        int Situacao = 1;               // 1 active, 0 inactive, -1 all
        int Unidade = 0;                // 0: every branch
        // Customers only (suppliers have none of them): empty or 0 for all.
        QString Grupo;
        int TipoDeCliente = 0, AgenteCobrador = 0;
        // The place: a state ("(T)" or empty for all), then a city of it, then a district of it.
        QString UF, Cidade, Bairro;
        bool Aniversariantes = false;
        int DiaInicial = 0, MesInicial = 0, DiaFinal = 0, MesFinal = 0;
        bool Homens = true, Mulheres = true;
    };
    // The selection's SQL and its bound values. A birthday range whose first day comes after
    // its last wraps over the year's end.
    static QString SQLDaSelecao(const TFiltro &Filtro, QVariantList &Valores);
    // The distinct cities of the state, or the districts of its city (Cidade given), of the
    // table's rows, in order.
    static QStringList Lugares(int Tabela, const QString &UF, const QString &Cidade = QString());

    QComboBox *cbTabela, *cbSituacao, *cbUnidade, *cbGrupo, *cbTipoDeCliente, *cbAgenteCobrador, *cbUF, *cbCidade, *cbBairro;
    QCheckBox *chAniversariantes, *chHomens, *chMulheres;
    QSpinBox *edDiaInicial, *edMesInicial, *edDiaFinal, *edMesFinal;

protected:
    void buOKClick() override;

private:
    void aplicaRegras();
    void recarregaLugares(QComboBox *Lista, const QStringList &Itens);
    T_fmDLEMail *destino_;
    QString chaveCidades_, chaveBairros_;   // what the city and district lists were read for
    bool aplicando_ = false;
};
