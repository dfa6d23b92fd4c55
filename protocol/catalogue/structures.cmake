# The payload structures, generated from structures.json.
korvella_protocol_generate(
  SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/generator/gen_structures.py
  TABLE ${CMAKE_CURRENT_SOURCE_DIR}/catalogue/structures.json
  OUTPUTS tiv_korvella_rpc_structures.h tiv_korvella_rpc_structures.cpp tiv_korvella_rpc_structures_testtable.h)
