#pragma once
// A service number (table, room, card...) of this branch made active or blocked. Typing the
// number shows its state; changing it asks a supervisor's authorisation (audited with the
// reason), then sets or clears bit 1 of the number's status and tells every running copy of
// the program to read its service numbers again, so that a blocked number is refused at once
// on all of them.

#include "shell/fmDT.h"

#include <QtCore/QString>

class TDBCheckBox;
class TDBEdit;
class TDBLookupComboBox;
class TQuery;

class T_fmDSPreVendasStatus : public T_fmDT {
    Q_OBJECT
public:
    explicit T_fmDSPreVendasStatus(QWidget *parent = nullptr);

    TDBLookupComboBox *lcUnidade;
    TDBEdit *edAtendimento;
    TDBCheckBox *chAtivo;

    // What the supervisor is shown: the kind's name capitalised, the number "#000" and the
    // change ("Mesa: 012 (Bloqueio)", "Cartão: 105 (Liberação)"). Tipo is the number's Tipo.
    static QString MensagemDaAlteracao(int Tipo, qint32 Atendimento, bool Ativar);
    // Clears (Ativar) or sets bit 1 of the number's status, stamped with the server's time,
    // and has every running copy empty its cached service numbers. A number that no longer
    // exists raises the save-conflict error.
    static void AlteraStatus(qint16 Unidade, qint32 Atendimento, bool Ativar);

protected:
    void tbParametrosAfterInsert(TDataSet *DataSet) override;
    void tbParametrosBeforePost(TDataSet *DataSet) override;

private:
    void leAtendimento(TField *Campo);

    TQuery *qeUnidades_ = nullptr;   // only without the data module's list
    // The number as it was read when typed.
    qint32 atendimento_ = 0;
    int tipo_ = 0;
    bool ativo_ = false;
};
