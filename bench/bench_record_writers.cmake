target_link_libraries(${name} PRIVATE pexwell_service)
