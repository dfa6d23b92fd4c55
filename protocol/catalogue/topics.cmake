# The protocol client's class header and per-topic members, and the plain topic table, from topics.txt.
korvella_protocol_generate(
  SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/generator/gen_client.py
  TABLE ${CMAKE_CURRENT_SOURCE_DIR}/catalogue/topics.txt
  OUTPUTS tiv_korvella_rpc_Client.h tiv_korvella_rpc_Client_topics.cpp
          tiv_korvella_rpc_TopicCatalogue.h tiv_korvella_rpc_TopicCatalogue.cpp
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/catalogue/structures.json
          ${CMAKE_CURRENT_SOURCE_DIR}/generator/gen_structures.py
          ${CMAKE_CURRENT_SOURCE_DIR}/client/tiv_korvella_rpc_Client.h.in)
