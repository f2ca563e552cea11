/*
 * Builds the form that edits check-in types on top of the base form, which receives the table
 * name, the title and the cache number. The constructor declares the fields first and then the
 * boxes bound to them by field name. The ticket drives the rest: text typed for it goes through
 * the product look-up, its description is calculated from the product, and its price box is open
 * just while a ticket is set. A new record gets its defaults in tbDadosNewRecord, and
 * tbDadosBeforePost fills in or clears what is still missing or left over.
 */
#include "tabs/fmDBCheckIns.h"

#include "core/db/Constantes.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Utf8.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesInfo.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"

#include <QtWidgets/QScrollArea>

namespace {

// The cached look-up of the check-in types.
constexpr int cdCacheDosCheckIns = 130;
// The service kinds a type may apply to: the consumption cards only.
constexpr int cdFormasDosCheckIns[] = {4};
// A type saved without groups may be applied by every group: none would leave it unusable.
constexpr qint32 cdTodosOsGrupos = 2147483647;

} // namespace

T_fmDBCheckIns::T_fmDBCheckIns(QWidget *parent) : T_fmDBSimples(parent, u8("CheckIns"), u8("Checkin's"), cdCacheDosCheckIns)
{
    setObjectName(QStringLiteral("fmDBCheckIns"));
    TField *codigo = Campo("Código", TFieldType::Smallint);
    codigo->Required = true;
    codigo->DisplayFormat = u8("000");
    codigo->EditFormat = u8("#0");
    Campo("Descrição", TFieldType::String, 40)->Required = true;
    Campo("Ativo", TFieldType::Boolean)->Required = true;
    Campo("Regras", TFieldType::Integer);
    Campo("Status", TFieldType::Integer);
    TField *tipo = Campo("Tipo", TFieldType::Integer);
    tipo->Required = true;
    TField *ingresso = Campo("Ingresso", TFieldType::Integer);
    ingresso->DisplayLabel = u8("Ingresso");
    ingresso->Alignment = Qt::AlignRight;
    // Calculated, not stored: OnCalcFields below fills it, and the size of 60 is the length it
    // cuts the text to.
    TField *descricao = tbDados->AddField(u8("Ingresso_Descrição"), TFieldType::String, fkCalculated, 60);
    descricao->DisplayLabel = u8("Descrição do ingresso");
    TField *preco = Campo("Ingresso_Preço", TFieldType::Currency);
    preco->DisplayLabel = u8("Preço do ingresso");
    preco->Tag |= 1;   // a price of 0 is a price
    for (const char *nome : {"Ingresso_Preço", "Consumação", "Crédito"}) {
        TField *f = Campo(nome, TFieldType::Currency);
        f->DisplayFormat = u8(",0.00");
        f->EditFormat = u8("0.00");
    }
    Field("Consumação")->DisplayLabel = u8("Consumação mínima");
    Field("Crédito")->DisplayLabel = u8("Limite de consumo");
    TField *sexo = Campo("Sexo", TFieldType::Integer);
    sexo->Required = true;
    sexo->Tag |= 1;   // 0 is "Ambos"

    // Without a product, or with a code of 0 or less, the text stays empty and no product is
    // looked up.
    tbDados->OnCalcFields = [](TDataSet *d) {
        const TField *produto = d->FieldByName(u8("Ingresso"));
        QString texto;
        if (!produto->IsNull() && produto->AsInteger() > 0) {
            FuncoesInfo::TInfoProduto info;
            FuncoesInfo::GetInfoProduto(produto->AsInteger(), info);
            texto = info.Descricao;
        }
        d->FieldByName(u8("Ingresso_Descrição"))->SetAsString(texto.left(60));
    };

    edCodigo = Ligado(u8("&Checkin:"), new TDBEdit, "edCodigo", "Código");
    edDescricao = Ligado(u8("&Descrição:"), new TDBEdit, "edDescricao", "Descrição");
    // Pairs what is stored (ATD_TIPOS) with what is shown (ATD_DESCRICOES), both read at the same
    // index. An index added to cdFormasDosCheckIns adds a row here.
    QList<std::pair<QVariant, QString>> formas;
    for (int forma : cdFormasDosCheckIns) {
        QString nome = Constantes::ATD_DESCRICOES.at(forma);
        if (!nome.isEmpty()) nome[0] = nome.at(0).toUpper();
        formas.append({Constantes::ATD_TIPOS.at(forma), nome});
    }
    cbTipo = Lista(u8("&Tipo:"), "cbTipo", "Tipo", fmDBSimples::ListaFixa(this, formas));
    edIngresso = Ligado(u8("&Ingresso:"), new TDBEdit, "edIngresso", "Ingresso");
    // Bound by hand, as this box has no label of its own. It is read-only and takes no focus,
    // since a calculated value cannot be typed.
    edIngresso_Descricao = Linha(new TDBEdit, "edIngresso_Descricao");
    edIngresso_Descricao->SetDataSource(dsDados);
    edIngresso_Descricao->SetDataField(u8("Ingresso_Descrição"));
    edIngresso_Descricao->SetReadOnly(true);
    edIngresso_Descricao->setFocusPolicy(Qt::NoFocus);
    edIngresso_Preco = Ligado(u8("&Preço do ingresso:"), new TDBNumericEdit, "edIngresso_Preco", "Ingresso_Preço");
    edConsumacao = Ligado(u8("Consumação &mínima:"), new TDBNumericEdit, "edConsumacao", "Consumação");
    edCredito = Ligado(u8("&Limite de consumo:"), new TDBNumericEdit, "edCredito", "Crédito");
    cbSexo = Lista(u8("&Sexo:"), "cbSexo", "Sexo",
                   fmDBSimples::ListaFixa(this, {{0, u8("Ambos")}, {1, u8("Masculino")}, {2, u8("Feminino")}}));
    ckAtivo = Caixa(u8("&Ativo"), "ckAtivo", "Ativo");

    // The ticket is typed as any product is: its code, "/" and a code, or words to search.
    ingresso->OnSetText = [this](TField *f, const QString &texto) {
        FuncoesBusca::ProdutoSetText(f, texto.trimmed(), nullptr, edIngresso);
    };
}

void T_fmDBCheckIns::tbDadosNewRecord(TDataSet *DataSet)
{
    // The base goes first, so that the defaults below are put on top of whatever it sets. In
    // search mode they are left out, and the blank record carries no preset values from here.
    T_fmDBSimples::tbDadosNewRecord(DataSet);
    if (SearchMode()) return;
    Field("Ativo")->SetAsBoolean(true);
    Field("Tipo")->SetAsInteger(Constantes::ATD_TIPOS.at(cdFormasDosCheckIns[0]));
    Field("Sexo")->SetAsInteger(0);
}

void T_fmDBCheckIns::tbDadosBeforePost(TDataSet *DataSet)
{
    T_fmDBSimples::tbDadosBeforePost(DataSet);
    // Null alone is replaced: a value already present, 0 included, is kept.
    if (TField *regras = Field("Regras"); regras->IsNull()) regras->SetAsInteger(cdTodosOsGrupos);
    if (TField *sexo = Field("Sexo"); sexo->IsNull()) sexo->SetAsInteger(0);
    // Without a ticket there is nothing to price.
    if (Field("Ingresso")->IsNull() || Field("Ingresso")->AsInteger() <= 0) {
        // A code of 0 or less counts as no ticket: ticket 0 with a price of 15.00 is saved with
        // both fields null.
        Field("Ingresso")->Clear();
        Field("Ingresso_Preço")->Clear();
    }
}

void T_fmDBCheckIns::dsDadosDataChange(TField *Field)
{
    T_fmDBSimples::dsDadosDataChange(Field);
    if (!tbDados->Active()) return;
    // A null Field means that the record as a whole may have changed, so the price box is set
    // again then too. The parameter hides the method of the same name, hence this->Field below.
    const QString nome = Field ? Field->FieldName() : QString();
    if (!Field || nome.compare(u8("Ingresso"), Qt::CaseInsensitive) == 0) {
        const TField *ingresso = this->Field("Ingresso");
        FuncoesForm::FormCtrlAccess({edIngresso_Preco}, !ingresso->IsNull() && ingresso->AsInteger() > 0,
                                    FuncoesForm::caKeepValues);
        // the description is calculated from the ticket: its box follows the ticket
        if (Field) edIngresso_Descricao->DataLink()->Reset();
    }
    // Repeated on each change, so that the description box stays disabled whatever the base has
    // just done to the controls.
    FuncoesForm::FormCtrlAccess({edIngresso_Descricao}, false, FuncoesForm::caKeepValues);
}
