<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>forum.jsp</title></head><body><p>forum.jsp</p></body></html>
