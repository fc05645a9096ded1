target_link_libraries(${name} PRIVATE quill_report)
