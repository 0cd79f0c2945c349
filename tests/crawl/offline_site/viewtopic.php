<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Topic</title></head><body><p>topic</p></body></html>
