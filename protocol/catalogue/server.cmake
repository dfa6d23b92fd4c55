# The robot protocol server's class header and per-topic members, from topics.txt and the server's own table.
korvella_protocol_generate(
  SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/generator/gen_server.py
  TABLE ${CMAKE_CURRENT_SOURCE_DIR}/catalogue/topics.txt
  OUTPUTS tiv_korvella_rpc_Server.h tiv_korvella_rpc_Server_topics.cpp
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/catalogue/structures.json
          ${CMAKE_CURRENT_SOURCE_DIR}/generator/gen_client.py
          ${CMAKE_CURRENT_SOURCE_DIR}/generator/gen_structures.py
          ${CMAKE_CURRENT_SOURCE_DIR}/server/tiv_korvella_rpc_Server.h.in
          ${CMAKE_CURRENT_SOURCE_DIR}/server/tiv_korvella_rpc_Server_topics.txt
          ${CMAKE_CURRENT_SOURCE_DIR}/server/tiv_korvella_rpc_Server_functions.txt)
