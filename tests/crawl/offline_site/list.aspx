<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>list.aspx</title></head><body><p>list.aspx</p></body></html>
