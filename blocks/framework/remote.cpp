// The named-parameter protocol of a framework block: its parameters and
// commands as the block describes them, answered by the shared protocol.
#include <blockfw/block.h>
#include <blockfw/paramproto.h>

LONG TOBlock::RemoteControl(HGLOBAL hRequest, HGLOBAL hValue, WORD code) {
  TOParamList params;
  DescribeParams(params);
  TOCommandList commands;
  DescribeCommands(commands);
  return AnswerRemoteRequest(params, commands, hRequest, hValue, code);
}
