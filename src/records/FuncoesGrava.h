#pragma once
// The typed faces of the business rows and their readers and writers: launches with their
// payment split and inventory header, accounts with cheque and card details, order rounds with
// their lines and composition expansion, and receipts. Callers include only this header.
#include "records/FuncoesGravaContas.h"
#include "records/FuncoesGravaLancamentos.h"
#include "records/FuncoesGravaPedidos.h"
#include "records/FuncoesGravaRecibos.h"
